// The portable half of the main dialog: the hub that holds the settings, the calibration record,
// RunState, the board link and the pen engine, and all of the dialog's behaviour -- its start-up
// sequence, timers, messages, tray icon and menu commands, the worker's life and the end of the
// dialog. A shell gives it its ports, draws what the ShellPort asks, and forwards its events here.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/shell_port.h"
#include "app/shortcut_actions.h"
#include "app/worker_runner.h"
#include "board/board_connection.h"
#include "board/board_link.h"
#include "calibration/board_readings_record.h"
#include "calibration/calibration_data.h"
#include "calibration/calibration_procedure.h"
#include "calibration/calibration_store.h"
#include "common/dialog_protocol.h"
#include "common/menu_model.h"
#include "engine/calibration_collector.h"
#include "engine/contact_gestures.h"
#include "engine/pen_report_decoder.h"
#include "engine/pen_worker.h"
#include "engine/pointer_injector.h"
#include "engine/shortcut_sink.h"
#include "engine/worker_events.h"
#include "platform/autorun_port.h"
#include "platform/clock.h"
#include "platform/desktop_port.h"
#include "platform/device_port.h"
#include "platform/documents_folder.h"
#include "platform/input_port.h"
#include "platform/message_box.h"
#include "platform/process_port.h"
#include "platform/profile_storage.h"
#include "platform/program_folder.h"
#include "settings/language_pack.h"
#include "settings/server_settings.h"
#include "platform/settings_source.h"

namespace qvx {

// The names of the program's own file and its companions, relative to the program's folder, with
// the platform's separator.
struct ProgramNames {
  std::string serverFile;      // "QVX_Server.exe": what AutoRun registers, if it is there
  std::string settingProgram;  // "Setting\QVX_Server_Setting.exe"
  std::string drawingProgram;  // "QVX_Scribra\Scribra.exe", from the folder above the program's
  std::string defaultDevicePath;  // while the "DevicePath" setting is empty

  static ProgramNames Of(const dialog_protocol::ProgramFiles& files, std::string defaultDevicePath) {
    return {files.server, files.settingProgram, files.drawingProgram, std::move(defaultDevicePath)};
  }
};

// Effects a log or a test may watch beside what the shell shows; every method on the thread of the
// effect, the default does nothing.
class EffectObserver : public RunStateObserver {
 public:
  void RunStateChanged(RunStateValue) override {}
  virtual void ShortcutAction(int /*code*/) {}
  virtual void CalibrationSaved() {}
  // With several monitors: the page that asks for the board's monitor shows on monitor `number`
  // (1 to K), or the targets go to monitor `number`.
  virtual void IdentifyPage(int /*number*/) {}
  virtual void CalibrateOn(int /*number*/) {}
};

struct ServerPorts {
  Clock& clock;
  DevicePort& device;
  InputPort& input;
  SettingsSource& settingsSource;
  ProfileStorage& profiles;
  CalibrationFilePlace calibrationFile;
  ShellPort& shell;
  DesktopPort& desktop;
  ProgramFolder& programFolder;
  AutoRunPort& autoRun;
  ProcessPort& process;
  WorkerRunner& runner;
  LanguagePack& language;  // chosen before the dialog exists
  ProgramNames names;
  PathRules pathRules;  // for the paths built from the program's own
  EffectObserver* observer = nullptr;  // set before any thread runs; may stay null
};

class ServerCore final : private ConnectionHooks,
                         private WorkerEvents,
                         private ShortcutSink,
                         private MessageBoxPort {
 public:
  static constexpr uint32_t kStartupPauseMs = 200;
  // Longer than any transfer may take (100 ms, and a cancel bounded at 1000 ms) plus a shortcut
  // action's 50 ms: a worker told to stop has ended well within it.
  static constexpr uint32_t kWorkerJoinBoundMs = 3000;
  static constexpr int32_t kIndicatorLeftOfCursor = 24;
  static constexpr int32_t kIndicatorAboveCursor = 40;
  static constexpr std::size_t kTrayTipMaxBytes = 127;
  // The kernel, udev and the platform's device manager report one plug as several changes.
  static constexpr uint32_t kArrivalDebounceMs = 100;

  explicit ServerCore(ServerPorts ports);
  ~ServerCore() override;
  ServerCore(const ServerCore&) = delete;
  ServerCore& operator=(const ServerCore&) = delete;

  // Events the shell forwards, all on the UI thread.
  // The dialog's initialisation, after the shell has made its window (hidden, no taskbar button,
  // colour-keyed): from the settings load to the hold indicator's animation.
  void OnInitDialog();
  void OnTimer(DialogTimer timer);
  // WM_COMMAND: a menu choice, or a command another program sends (32770).
  void OnCommand(uint32_t id);
  // The tray icon's callback: the icon's id and the mouse message that happened on it.
  void OnTrayNotify(uintptr_t iconId, uint32_t mouseMessage);
  // Where the tray's host draws the menu itself (a StatusNotifierItem's exported menu): its items as
  // it opens them, the check marks brought up to date as for the popup the icon's click opens.
  const Menu& TrayMenuOpening();
  void OnReloadSettings();
  // The calibration adjustment message, decoded by DecodeCalibrationAdjust; `monitor` is its lParam.
  void OnCalibrationAdjust(CalibrationAdjust action, CalibrationMonitorNumber monitor = 0);
  // A key pressed or released in the dialog, consumed before dispatch. On the monitor page, Space
  // or Return pressed shows the next monitor's page and Escape cancels. While a target is
  // collected, a key pressed cancels the calibration, and so does its release. A release alone, of
  // a key pressed before the targets came up (the Return that chose Calibrate in the menu, the Space
  // of the page), does not.
  void OnKeyMessage(KeyTransition key, DialogKey which = DialogKey::Other);
  // The monitors changed (added, removed, moved, resized, or their scale): the board follows its
  // monitor when it only moved; when it is gone or resized, the start-up rule decides again, and
  // an open calibration display is cancelled.
  void OnDisplayChange();
  // The dialog's paint: the calibration screen while a target is collected, else the hold
  // indicator at the cursor, or the dialog hidden.
  void OnPaint(CalibrationCanvas& canvas);
  // A close request: the dialog ends at once, without the exit delay.
  void OnClose();
  // The platform saw a device arrive (the board's path created, a device change): an attempt of
  // the connection sequence at once, as timer 1's tick makes, when RunState is 0. Arrivals that come
  // within kArrivalDebounceMs of the end of the attempt an arrival made belong to its burst and make
  // none of their own; timer 1 goes on as ever.
  void OnDeviceArrival();
  // The PC woke from sleep: the board's handle is dead, though a worker may still read it. A running
  // worker is stopped through RunState and joined, as at the dialog's end, then an attempt is made.
  // A worker collecting calibration points, or one already told to stop, is left as it is.
  void OnResume();

  const Menu& menu() const { return menu_; }
  EngineShared& engine() { return engine_; }
  PenWorker& worker() { return worker_; }

 private:
  // ConnectionHooks, WorkerEvents (SetTrayState and RequestPaint serve both).
  void SetTrayState(TrayState state) override;
  void EnableCalibrateItem() override;
  void StartWorker() override { ports_.runner.Start(worker_); }
  void JoinEndedWorker() override;
  void DeviceOpenProblemChanged(const OpenProblem& problem, const std::string& path) override;
  void RequestPaint() override { ports_.shell.RequestPaint(); }
  void HideDialog() override { ports_.shell.HideDialog(); }
  // The calibration's end, on the worker: a save that fails is told once the display has closed,
  // from the next paint on the UI thread.
  void SaveCalibration() override;
  void MonitorChosen() override;
  // A save on the UI thread (the menu's flags): a failure is told at once.
  void SaveCalibrationNow();
  // ShortcutSink: the engine's shortcut codes, watched, then acted on.
  void RunShortcutAction(int code) override;
  // MessageBoxPort: the calibration file's message.
  void ShowMessage(const UiText& text) override { ports_.shell.ShowMessageBox(text); }

  // The commands.
  void StartCalibration(CalibrationMonitorNumber monitor = 0);
  // The calibration display on monitors_[index]: its page (RunState 3) or its targets.
  void ShowCalibrationOn(std::size_t index, bool asking);
  // The hold indicator's animation plays while the indicator shows, and only then.
  void PlayHoldIndicator(bool play);
  void ToggleRightClick();
  void ToggleHideMouse();
  void ToggleAutoRun();
  void StartSettingProgram();
  void ChooseLanguage(uint32_t id);
  void ShowAbout();
  AboutBoxLabels AboutLabels() const;
  void Exit();
  // Every end of the modal run: the worker stopped and joined, the tray icon deleted.
  void EndDialog();

  // The monitors as the desktop has them now, numbered; the placement's desktop follows.
  void ReadMonitors();
  // The board maps onto `board` from now on.
  void PlaceBoard(const Monitor& board);
  void PlaceBoardOnPrimary();
  // The stored map no longer fits any monitor: the board fills the primary, uncalibrated.
  void DropCalibration();
  Monitor BoardMonitor() const { return placement_.board.Get(); }

  // The timer with its period from kDialogTimers.
  void StartTimer(DialogTimer timer);
  void AddTrayIcon();
  // The disconnected tip, with why the device did not open on its second line when that is known.
  UiText DisconnectedTip() const;
  void UpdateCheckMarks();
  void ApplyDevicePath();
  // The program's folder with its separator at the end, or nothing when the module path is unknown.
  std::optional<std::string> ProgramFolderWithSeparator();
  // `prefix` + `relative`, or nothing when it would not fit the platform's paths.
  std::optional<std::string> FittingPath(const std::string& prefix, const std::string& relative);

  ServerPorts ports_;
  ServerSettings settings_;
  CalibrationData calibration_;
  DesktopPlacement placement_;
  SharedMonitor calibrating_;  // the monitor the calibration display shows on
  Shared<int32_t> monitorOnShow_{1};
  EngineShared engine_;
  EdgeKeyStates edgeKeys_{};
  BoardLink link_;
  PenReportDecoder decoder_;
  PointerInjector injector_;
  ContactGestures gestures_;
  CalibrationStore calibrationStore_;
  CalibrationCollector collector_;
  CalibrationScreen calibrationScreen_;
  BoardReadingsRecord boardReadings_{calibration_};
  BoardConnection connection_;
  ShortcutActions shortcutActions_;
  PenWorker worker_;

  // UI thread only.
  std::vector<Monitor> monitors_;  // numbered: monitor 1 first
  Menu menu_;
  const Menu builtInMenu_;
  bool autoRunEnabled_ = false;
  bool ending_ = false;
  bool indicatorPlaying_ = false;  // the hold indicator's animation was started
  bool keyDownSinceCalibrationStart_ = false;
  // Exit chosen: only the exit delay runs from then on, and nothing connects again.
  bool exitStarted_ = false;
  // When the last attempt an arrival made ended, on the core's clock; none yet.
  std::optional<uint32_t> arrivalAttemptEnd_;

  // The tray icon record: both threads change it.
  std::mutex trayMutex_;
  TrayIcon trayIcon_ = TrayIcon::Disconnected;
  UiText trayTip_;

  // Set by the worker after a save that failed; the UI thread's next paint tells the user.
  std::atomic<bool> saveFailurePending_{false};
  std::string openProblemLine_;  // empty while the last open succeeded or had no reason
};

}  // namespace qvx
