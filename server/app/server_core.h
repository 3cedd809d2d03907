// The portable half of the main dialog: the hub that holds the settings, the calibration record,
// RunState, the board link and the pen engine, and the dialog's start-up, reconnect timer, settings
// reload and exit logic. The platform shells (and the replay harness) give it its ports and run its
// timers; the window itself is theirs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "board/board_connection.h"
#include "board/board_link.h"
#include "engine/calibration_collector.h"
#include "calibration/calibration_data.h"
#include "calibration/calibration_procedure.h"
#include "calibration/calibration_store.h"
#include "engine/contact_gestures.h"
#include "engine/pen_report_decoder.h"
#include "engine/pen_worker.h"
#include "engine/pointer_injector.h"
#include "platform/clock.h"
#include "platform/device_port.h"
#include "platform/input_port.h"
#include "settings/language_text.h"
#include "settings/server_settings.h"
#include "settings/settings_source.h"

namespace qvx {

// What the core asks of the platform's user interface.
class ServerUi {
 public:
  virtual ~ServerUi() = default;
  virtual void SetTrayState(int state) = 0;
  virtual void RequestPaint() = 0;
  virtual void HideDialog() = 0;
  // The primary screen's size in pixels.
  virtual void GetScreenSize(int32_t& width, int32_t& height) = 0;
  // The dialog becomes the topmost full-screen window; its next paint draws the calibration screen.
  virtual void ShowCalibrationScreen(int32_t width, int32_t height) = 0;
  virtual void SetCalibrateItemEnabled(bool enabled) = 0;
  // Timer 1: from now on, OnReconnectTimer every kReconnectPeriodMs until the dialog ends.
  virtual void StartReconnectTimer() = 0;
  // Starts PenWorker::Run on the worker thread, at the platform's highest thread priority.
  virtual void StartWorker() = 0;
};

struct ServerPorts {
  Clock& clock;
  DevicePort& device;
  InputPort& input;
  SettingsSource& settingsSource;
  ServerUi& ui;
  ShortcutSink& shortcuts;
  const LanguageText& language;
  CalibrationStore& calibrationStore;
  std::string defaultDevicePath;  // used while the "DevicePath" setting is empty
};

class ServerCore final : private ConnectionHooks, private WorkerEvents {
 public:
  static constexpr uint32_t kStartupPauseMs = 200;
  static constexpr uint32_t kReconnectPeriodMs = 3000;
  static constexpr uint32_t kExitDelayMs = 500;

  explicit ServerCore(ServerPorts ports);
  ServerCore(const ServerCore&) = delete;
  ServerCore& operator=(const ServerCore&) = delete;

  // The dialog's initialisation, from the settings load to the first connection attempt.
  void Initialize(int32_t screenX, int32_t screenY);
  // Timer 1.
  void OnReconnectTimer();
  // The settings reload message.
  void ReloadSettings();
  // The Exit command's first step: the worker is told to stop. The shell ends the dialog
  // kExitDelayMs later, and joins the worker before the core is destroyed.
  void RequestExit() { engine_.runState.RequestStop(); }

  // The Calibrate command: only from normal operation.
  void StartCalibration();
  // A key pressed or released in the dialog: while a target is collected, it cancels the calibration.
  void OnKeyMessage();
  // The tray's right-click toggle; the calibration file keeps the flag.
  void ToggleRightClick();
  // The calibration adjustment message: 0 calibrates, 1 to 4 nudge the map by 5 units.
  void OnCalibrationAdjust(uintptr_t action);
  // The dialog's paint in a collection state: the calibration screen of the current target.
  void PaintCalibrationScreen(CalibrationCanvas& canvas);

  PenWorker& worker() { return worker_; }
  EngineShared& engine() { return engine_; }
  ServerSettings& settings() { return settings_; }
  CalibrationData& calibration() { return calibration_; }
  BoardLink& link() { return link_; }
  BoardConnection& connection() { return connection_; }

 private:
  // The connection's hooks.
  void SetTrayState(int state) override { ports_.ui.SetTrayState(state); }
  void EnableCalibrateItem() override { ports_.ui.SetCalibrateItemEnabled(true); }
  void StartWorker() override { ports_.ui.StartWorker(); }
  void JoinEndedWorker() override {}
  // The worker's events.
  void HideDialog() override { ports_.ui.HideDialog(); }
  void RequestPaint() override { ports_.ui.RequestPaint(); }
  void SaveCalibration() override;

  void ApplyDevicePath();

  ServerPorts ports_;
  ServerSettings settings_;
  CalibrationData calibration_;
  EngineShared engine_;
  EdgeKeyStates edgeKeys_{};
  BoardLink link_;
  PenReportDecoder decoder_;
  PointerInjector injector_;
  ContactGestures gestures_;
  CalibrationCollector collector_;
  CalibrationScreen calibrationScreen_;
  BoardConnection connection_;
  PenWorker worker_;
};

}  // namespace qvx
