#include "app/server_core.h"

#include "app/about_box.h"

#include <algorithm>
#include "app/tray_menu.h"
#include "calibration/board_filling_map.h"
#include "common/debug_log.h"
#include "common/resource_ids.h"
#include "common/ticks.h"
#include "settings/settings_loader.h"

namespace qvx {
namespace {

// The tip field holds 127 bytes and a terminator; a UTF-8 text is cut between characters.
UiText CutTip(UiText tip) {
  if (tip.bytes.size() <= ServerCore::kTrayTipMaxBytes) return tip;
  std::size_t end = ServerCore::kTrayTipMaxBytes;
  if (tip.IsUtf8()) {
    while (end > 0 && (static_cast<unsigned char>(tip.bytes[end]) & 0xC0) == 0x80) --end;
  }
  tip.bytes.resize(end);
  return tip;
}

// What the tip says, for a support call; its lines joined on one line of the log.
void LogTip(const UiText& tip) {
  if (debug_log::g_sink.load(std::memory_order_relaxed) == nullptr) return;
  std::string text = tip.bytes;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, " | ");
  QVX_DEBUG_LOG("tray tip: %s", text.c_str());
}

}  // namespace

ServerCore::ServerCore(ServerPorts ports)
    : ports_(ports),
      settings_(static_cast<int32_t>(ports.input.GetDoubleClickTime())),
      link_(ports.device, ports.names.defaultDevicePath),
      decoder_(link_, engine_.runState, calibration_, edgeKeys_, *this),
      injector_(calibration_, placement_, settings_, ports.input, ports.clock),
      gestures_(ports.input, ports.clock),
      calibrationStore_(ports.profiles, ports.calibrationFile, *this, ports.language,
                        [observer = ports.observer] {
                          if (observer != nullptr) observer->CalibrationSaved();
                        }),
      collector_(decoder_, ports.clock, engine_.runState, calibration_, calibrating_, placement_, *this),
      connection_(link_, ports.clock, engine_.runState, boardReadings_, edgeKeys_, settings_.StartWhiteboard, *this),
      shortcutActions_(ports.desktop, ports.input, ports.clock, ports.programFolder, engine_.ToolEngaged,
                       DrawingProgram{"screenClass", "Velmora Tech", ports.names.drawingProgram}),
      worker_(WorkerContext{link_, decoder_, injector_, gestures_, collector_, *this, *this, ports.clock, settings_,
                            calibration_, engine_}),
      menu_(BuiltInTrayMenu()),
      builtInMenu_(BuiltInTrayMenu()) {
  engine_.runState.SetObserver(ports.observer);
}

ServerCore::~ServerCore() {
  // No worker may outlive the state it uses: not one of a dialog destroyed without its end (a shell
  // that failed to start), nor one started after the end.
  engine_.runState.RequestStop();
  ports_.runner.Join(kWorkerJoinBoundMs, [this](bool ended) {
    if (!ended) ports_.process.ExitNow(0);
  });
}

void ServerCore::ApplyDevicePath() {
  const std::string& path = settings_.DevicePath.empty() ? ports_.names.defaultDevicePath : settings_.DevicePath;
  link_.SetDevicePath(path);
  ports_.shell.WatchDevicePath(path);
}

void ServerCore::OnInitDialog() {
  LoadSettings(settings_, ports_.settingsSource, ports_.input);
  ApplyDevicePath();
  calibration_ = CalibrationData{};  // the start-up values: uncalibrated, 896 x 448, AD 0, NPos 1
  ReadMonitors();
  PlaceBoardOnPrimary();
  engine_.runState.Store(RunStateValue::NotConnected);
  settings_.HideMouse = 0;  // whatever the settings key held
  menu_ = BuiltInTrayMenu();
  autoRunEnabled_ = ports_.autoRun.IsRegistered();
  AddTrayIcon();
  decoder_.ResetLastReturnedStatus();
  engine_.previousStatus = wire::kStatusRelease;

  if (link_.IsConnected()) link_.Close();
  ports_.clock.Sleep(kStartupPauseMs);
  QVX_DEBUG_LOG("start-up: opening the device %s", link_.devicePath().c_str());
  link_.Open();
  StartTimer(DialogTimer::Reconnect);
  ports_.clock.Sleep(kStartupPauseMs);
  if (const std::optional<Monitor> stored = calibrationStore_.Load(calibration_, settings_, monitors_)) {
    PlaceBoard(*stored);
  }
  // The start-up box's message loop runs the dialog's messages: an Exit there may have ended it.
  if (ending_) return;
  // The injection state is cleared before the attempt rather than after it, so a worker the
  // attempt starts can never see the reset in the middle of its first contact.
  injector_.ResetDialogState();
  if (!connection_.ConnectBoard() && engine_.runState == RunStateValue::NotConnected) {
    SetGreyed(menu_, command_id::kCalibrate, true);
  }

  if (ports_.language.BuildLanguageMenu(LanguageSubmenu(menu_)) != command_id::kBuiltInLanguage) {
    ports_.language.TranslateMenu(menu_, builtInMenu_, resources::kTrayMenu);
  }
  ports_.shell.LoadHoldIndicatorAnimation();
}

void ServerCore::StartTimer(DialogTimer timer) {
  ports_.shell.StartTimer(timer, DialogTimerRowOf(timer).periodMs);
}

void ServerCore::OnTimer(DialogTimer timer) {
  if (ending_) return;
  if (!DialogTimerRowOf(timer).repeating) ports_.shell.StopTimer(timer);
  switch (timer) {
    case DialogTimer::Reconnect:
      if (engine_.runState == RunStateValue::NotConnected) connection_.ConnectBoard();
      break;
    case DialogTimer::MenuDismissal: ports_.shell.ClosePopupMenu(); break;
    case DialogTimer::ExitDelay: EndDialog(); break;
    case DialogTimer::NoticeRemoval: ports_.shell.InvalidateAllWindows(); break;
  }
}

void ServerCore::OnCommand(uint32_t id) {
  if (ending_) return;
  if (command_id::IsLanguage(id)) {
    ChooseLanguage(id);
    return;
  }
  switch (id) {
    case command_id::kSetting: StartSettingProgram(); break;
    case command_id::kRightClick: ToggleRightClick(); break;
    case command_id::kHideMouse: ToggleHideMouse(); break;
    case command_id::kAbout: ShowAbout(); break;
    case command_id::kAutoRun: ToggleAutoRun(); break;
    case command_id::kCalibrate: StartCalibration(); break;
    case command_id::kExit: Exit(); break;
    default: break;  // no handler: the platform's default does nothing with it
  }
}

void ServerCore::OnTrayNotify(uintptr_t iconId, uint32_t mouseMessage) {
  if (ending_ || iconId != kTrayIconId) return;
  if (mouseMessage != tray_message::kLeftButtonDoubleClick && mouseMessage != tray_message::kRightButtonUp) return;
  int32_t x = 0, y = 0;
  ports_.desktop.GetCursorPos(x, y);
  StartTimer(DialogTimer::MenuDismissal);
  UpdateCheckMarks();  // what the opening menu's command-state updates do
  ports_.shell.ShowPopupMenu(TrayPopup(menu_), x, y);
}

const Menu& ServerCore::TrayMenuOpening() {
  UpdateCheckMarks();
  return TrayPopup(menu_);
}

void ServerCore::OnReloadSettings() {
  LoadSettings(settings_, ports_.settingsSource, ports_.input);
  QVX_DEBUG_LOG("settings read again: right click %s", settings_.RightClickDisabled.Load() != 0 ? "off" : "on");
  ApplyDevicePath();
}

void ServerCore::OnCalibrationAdjust(CalibrationAdjust action, CalibrationMonitorNumber monitor) {
  constexpr double kNudge = 5.0;
  switch (action) {
    case CalibrationAdjust::StartCalibration: StartCalibration(monitor); break;
    case CalibrationAdjust::NudgeUp: calibration_.OffsetY = calibration_.OffsetY - kNudge; break;
    case CalibrationAdjust::NudgeDown: calibration_.OffsetY = calibration_.OffsetY + kNudge; break;
    case CalibrationAdjust::NudgeLeft: calibration_.OffsetX = calibration_.OffsetX - kNudge; break;
    case CalibrationAdjust::NudgeRight: calibration_.OffsetX = calibration_.OffsetX + kNudge; break;
  }
}

void ServerCore::OnKeyMessage(KeyTransition key, DialogKey which) {
  const RunStateValue state = engine_.runState;
  if (state == RunStateValue::IdentifyMonitor) {
    if (key != KeyTransition::Down) return;
    switch (which) {
      case DialogKey::Space:
      case DialogKey::Return:
        ShowCalibrationOn(static_cast<std::size_t>(monitorOnShow_.Load()) % monitors_.size(), true);
        break;
      case DialogKey::Escape:
        ports_.shell.HideDialog();
        engine_.runState.CompareExchange(state, RunStateValue::CalibrationEnded);
        break;
      case DialogKey::Other: break;
    }
    return;
  }
  if (!run_state::IsCollectingCalibration(state)) return;
  if (key == KeyTransition::Down) keyDownSinceCalibrationStart_ = true;
  if (!keyDownSinceCalibrationStart_) return;
  ports_.shell.HideDialog();
  engine_.runState.CompareExchange(state, RunStateValue::CalibrationEnded);
}

void ServerCore::OnPaint(CalibrationCanvas& canvas) {
  const RunStateValue state = engine_.runState;
  if (state == RunStateValue::IdentifyMonitor) {
    const Monitor on = calibrating_.Get();
    PaintIdentifyPage(on.width, on.height, ports_.language.GetLangText(lang_text::kIdentifyMonitor), canvas);
    return;
  }
  if (run_state::IsCollectingCalibration(state)) {
    const Monitor on = calibrating_.Get();
    calibrationScreen_.Paint(state, on.width, on.height, ports_.language, canvas);
    return;
  }
  if (engine_.HoldIndicatorShown != 0) {
    int32_t x = 0, y = 0;
    if (ports_.desktop.CanReadCursor()) {
      ports_.desktop.GetCursorPos(x, y);
    } else {
      const DesktopPixel pen = injector_.penPixel();
      x = pen.x;
      y = pen.y;
    }
    PlayHoldIndicator(true);
    ports_.shell.ShowHoldIndicator(x - kIndicatorLeftOfCursor, y - kIndicatorAboveCursor);
  } else {
    ports_.shell.HideHoldIndicator();
    PlayHoldIndicator(false);
  }
  if (saveFailurePending_.exchange(false)) {
    const UiText message = calibrationStore_.SaveFailureMessage();
    if (!message.bytes.empty()) ports_.shell.ShowMessageBox(message);
  }
}

void ServerCore::PlayHoldIndicator(bool play) {
  if (play == indicatorPlaying_) return;
  indicatorPlaying_ = play;
  if (play) {
    ports_.shell.PlayHoldIndicatorAnimation();
  } else {
    ports_.shell.StopHoldIndicatorAnimation();
  }
}

void ServerCore::OnClose() { EndDialog(); }

// Device arrivals and resume: more attempts beside timer 1's, each on the UI thread, so never two
// at once.

void ServerCore::OnDeviceArrival() {
  if (ending_ || exitStarted_ || engine_.runState != RunStateValue::NotConnected) return;
  if (arrivalAttemptEnd_ &&
      ElapsedMs(ports_.clock.GetTickCount(), *arrivalAttemptEnd_) < static_cast<int32_t>(kArrivalDebounceMs)) {
    QVX_DEBUG_LOG("device arrival within %u ms of the last attempt: none", kArrivalDebounceMs);
    return;
  }
  QVX_DEBUG_LOG("device arrival: connecting");
  connection_.ConnectBoard();
  arrivalAttemptEnd_ = ports_.clock.GetTickCount();
}

void ServerCore::OnResume() {
  if (ending_ || exitStarted_) return;
  // As the report time-out stops it; a calibration, or a stop already asked for, stands.
  const bool stopped = engine_.runState.CompareExchange(RunStateValue::Running, RunStateValue::StopRequested);
  if (!stopped && engine_.runState != RunStateValue::NotConnected) return;
  QVX_DEBUG_LOG("resumed: %s", stopped ? "the worker stopped, connecting again" : "connecting");
  ports_.runner.Join(kWorkerJoinBoundMs, [this](bool ended) {
    // A worker that outlives the bound still holds the channel: timer 1 tries again later.
    if (!ended || ending_ || exitStarted_) return;
    connection_.ConnectBoard();
  });
}

// The monitors.

void ServerCore::ReadMonitors() {
  monitors_ = NumberMonitors(ports_.desktop.GetMonitors());
  placement_.desktop.Set(VirtualDesktop(monitors_));
  placement_.spansMonitors = monitors_.size() > 1;
}

void ServerCore::PlaceBoard(const Monitor& board) { placement_.board.Set(board); }

// The record takes the primary's size and corner, and the board maps onto it.
void ServerCore::PlaceBoardOnPrimary() {
  const Monitor& primary = monitors_.front();
  calibration_.ScreenX = primary.width;
  calibration_.ScreenY = primary.height;
  calibration_.MonitorX = primary.x;
  calibration_.MonitorY = primary.y;
  PlaceBoard(primary);
}

void ServerCore::DropCalibration() {
  const CalibrationData startUp;
  calibration_.OffsetX = startUp.OffsetX.Load();
  calibration_.OffsetY = startUp.OffsetY.Load();
  calibration_.CheckX = startUp.CheckX.Load();
  calibration_.CheckY = startUp.CheckY.Load();
  calibration_.NPos = startUp.NPos.Load();
  calibration_.LeftX = startUp.LeftX.Load();
  calibration_.Top = startUp.Top.Load();
  calibration_.RightX = startUp.RightX.Load();
  calibration_.Bottom = startUp.Bottom.Load();
  calibration_.PX = startUp.PX.Load();
  calibration_.PY = startUp.PY.Load();
  // A connected board has its extent: it fills the screen at once, as after a connection.
  if (calibration_.LenX > 0 && calibration_.LenY > 0) InstallBoardExtent(calibration_, calibration_.LenX, calibration_.LenY);
  PlaceBoardOnPrimary();
}

void ServerCore::OnDisplayChange() {
  if (ending_) return;
  // The board's monitor by its number before the change: a monitor that only moved keeps it.
  const Monitor board = BoardMonitor();
  const std::vector<Monitor> before = monitors_;
  std::optional<std::size_t> number;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == board) number = i;
  }
  ReadMonitors();
  QVX_DEBUG_LOG("display changed: %d monitors", static_cast<int>(monitors_.size()));

  // The calibration display is on a monitor that may no longer be there: cancelled as by a key.
  const RunStateValue state = engine_.runState;
  if (state == RunStateValue::IdentifyMonitor || run_state::IsCollectingCalibration(state)) {
    ports_.shell.HideDialog();
    engine_.runState.CompareExchange(state, RunStateValue::CalibrationEnded);
  }

  if (calibration_.IsUncalibrated()) {
    PlaceBoard(monitors_.front());
    return;
  }
  if (number && *number < monitors_.size() && monitors_[*number].SameSize(board)) {
    const Monitor& moved = monitors_[*number];
    calibration_.MonitorX = moved.x;
    calibration_.MonitorY = moved.y;
    PlaceBoard(moved);
    return;
  }
  // Gone or resized: as at start-up, the monitor at the stored corner that shares a side with the
  // stored size keeps the map.
  if (const std::optional<std::size_t> at = MonitorWithTopLeft(monitors_, calibration_.MonitorX, calibration_.MonitorY)) {
    const Monitor& m = monitors_[*at];
    if (m.width == calibration_.ScreenX || m.height == calibration_.ScreenY) {
      calibration_.ScreenX = m.width;
      calibration_.ScreenY = m.height;
      PlaceBoard(m);
      return;
    }
  }
  // The map is dropped before the box: signals that come while it is open find the board
  // uncalibrated and show no second one.
  DropCalibration();
  ports_.shell.ShowMessageBox(ports_.language.GetLangText(lang_text::kRecalibrate));
}

void ServerCore::ShowCalibrationOn(std::size_t index, bool asking) {
  const Monitor& on = monitors_[index];
  monitorOnShow_ = static_cast<int32_t>(index + 1);
  calibrating_.Set(on);
  // On the board's own monitor the record takes its size now, as the start of a calibration always
  // did; another monitor's goes into the record only with the result, so a cancel leaves the file's
  // size for its own monitor.
  if (on.x == calibration_.MonitorX && on.y == calibration_.MonitorY) {
    calibration_.ScreenX = on.width;
    calibration_.ScreenY = on.height;
  }
  if (ports_.observer != nullptr) {
    if (asking) {
      ports_.observer->IdentifyPage(monitorOnShow_);
    } else if (monitors_.size() > 1) {
      ports_.observer->CalibrateOn(monitorOnShow_);
    }
  }
  ports_.shell.ShowCalibrationScreen(on);
}

void ServerCore::MonitorChosen() {
  if (ports_.observer != nullptr) ports_.observer->CalibrateOn(monitorOnShow_);
}

// The tray icon.

void ServerCore::AddTrayIcon() {
  // The disconnected form: the connection sequence shows the board's state, and with StartWhiteboard
  // 0 no board is ever connected.
  std::lock_guard lock(trayMutex_);
  trayIcon_ = TrayIcon::Disconnected;
  trayTip_ = DisconnectedTip();
  LogTip(trayTip_);
  ports_.shell.AddTrayIcon(trayIcon_, trayTip_);
}

UiText ServerCore::DisconnectedTip() const {
  UiText tip = ports_.language.GetLangText(lang_text::kDisconnectedTip);
  if (!openProblemLine_.empty()) tip.bytes += "\n" + openProblemLine_;
  return CutTip(std::move(tip));
}

void ServerCore::DeviceOpenProblemChanged(const OpenProblem& problem, const std::string& path) {
  std::lock_guard lock(trayMutex_);
  const char* summary = OpenFailureSummary(problem.kind);
  openProblemLine_ = *summary == '\0' ? std::string() : summary + (": " + path);
  if (trayIcon_ != TrayIcon::Disconnected) return;
  const UiText tip = DisconnectedTip();
  if (tip == trayTip_) return;
  trayTip_ = tip;
  LogTip(trayTip_);
  ports_.shell.ModifyTrayIcon(trayIcon_, trayTip_);
}

void ServerCore::SetTrayState(TrayState state) {
  // The lock keeps the record and the order of the platform's updates the same when both threads
  // change the state at once.
  std::lock_guard lock(trayMutex_);
  const UiText before = trayTip_;
  switch (state) {
    case TrayState::Disconnected:
      trayIcon_ = TrayIcon::Disconnected;
      trayTip_ = DisconnectedTip();
      break;
    case TrayState::Connected:
      trayIcon_ = TrayIcon::Connected;
      trayTip_ = CutTip(ports_.language.GetLangText(lang_text::kConnectedTip));
      break;
  }
  if (trayTip_ != before) LogTip(trayTip_);  // the timer's attempts repeat it every 3 s
  ports_.shell.ModifyTrayIcon(trayIcon_, trayTip_);
}

void ServerCore::EnableCalibrateItem() { SetGreyed(menu_, command_id::kCalibrate, false); }

void ServerCore::UpdateCheckMarks() {
  SetChecked(menu_, command_id::kAutoRun, autoRunEnabled_);
  SetChecked(menu_, command_id::kRightClick, settings_.RightClickDisabled != 0);
  SetChecked(menu_, command_id::kHideMouse, settings_.HideMouse != 0);
}

// The worker's life.

void ServerCore::JoinEndedWorker() {
  // RunState is 0: the worker has made its last change and only returns, so this join is short. It
  // orders the old worker's last read before the device is closed and opened again.
  ports_.runner.Join(kWorkerJoinBoundMs, {});
}

void ServerCore::EndDialog() {
  if (ending_) return;
  ending_ = true;
  for (const DialogTimerRow& row : kDialogTimers) ports_.shell.StopTimer(row.timer);
  engine_.runState.RequestStop();
  ports_.runner.Join(kWorkerJoinBoundMs, [this](bool ended) {
    ports_.shell.DeleteTrayIcon();
    // A worker that outlives the bound still uses this state: the process ends under it instead.
    if (!ended) ports_.process.ExitNow(0);
    ports_.shell.EndDialog();
  });
}

void ServerCore::SaveCalibration() {
  // The record in memory is used either way; only the file is missing.
  if (calibrationStore_.Save(calibration_, settings_) || calibrationStore_.SaveFailureMessage().bytes.empty()) return;
  saveFailurePending_.store(true);
  ports_.shell.RequestPaint();
}

void ServerCore::SaveCalibrationNow() {
  if (calibrationStore_.Save(calibration_, settings_)) return;
  const UiText message = calibrationStore_.SaveFailureMessage();
  if (!message.bytes.empty()) ports_.shell.ShowMessageBox(message);
}

void ServerCore::RunShortcutAction(int code) {
  if (ports_.observer != nullptr) ports_.observer->ShortcutAction(code);
  shortcutActions_.RunShortcutAction(code);
}

// The commands.

void ServerCore::StartCalibration(CalibrationMonitorNumber monitor) {
  if (engine_.runState != RunStateValue::Running) return;
  ReadMonitors();
  if (monitor > monitors_.size()) return;  // no such monitor: nothing to calibrate on
  const bool asking = monitor == 0 && monitors_.size() > 1;
  const RunStateValue first = asking ? RunStateValue::IdentifyMonitor : RunStateValue::CollectTarget1;
  if (!engine_.runState.CompareExchange(RunStateValue::Running, first)) return;
  keyDownSinceCalibrationStart_ = false;
  PlayHoldIndicator(false);  // the screen takes the dialog's place
  ShowCalibrationOn(monitor == 0 ? 0 : static_cast<std::size_t>(monitor - 1), asking);
}

void ServerCore::ToggleRightClick() {
  settings_.RightClickDisabled = settings_.RightClickDisabled == 0 ? 1 : 0;
  const UiText notice = settings_.RightClickDisabled != 0 ? ports_.language.GetLangText(lang_text::kRightClickDisabled)
                                                          : ports_.language.GetLangText(lang_text::kRightClickEnabled);
  ports_.shell.ShowScreenNotice(notice, BoardMonitor());
  StartTimer(DialogTimer::NoticeRemoval);
  SaveCalibrationNow();
}

void ServerCore::ToggleHideMouse() {
  settings_.HideMouse = settings_.HideMouse == 0 ? 1 : 0;
  SaveCalibrationNow();
}

std::optional<std::string> ServerCore::ProgramFolderWithSeparator() {
  std::string path = ports_.programFolder.ModulePath();
  const std::size_t cut = path.rfind(ports_.programFolder.Separator());
  if (path.empty() || cut == std::string::npos) return std::nullopt;
  path.resize(cut + 1);
  return path;
}

std::optional<std::string> ServerCore::FittingPath(const std::string& prefix, const std::string& relative) {
  if (prefix.size() + relative.size() > ports_.pathRules.maxLength) return std::nullopt;
  return prefix + relative;
}

void ServerCore::ToggleAutoRun() {
  // The fixed file name, not the one the program runs under: that is what the entry will start.
  std::optional<std::string> path;
  if (const std::optional<std::string> folder = ProgramFolderWithSeparator()) {
    path = FittingPath(*folder, ports_.names.serverFile);
  }
  if (!path || !ports_.programFolder.FileExists(*path)) {
    ports_.shell.ShowMessageBox(ports_.language.GetLangText(lang_text::kSettingProgramMissing));
    ports_.process.ExitNow(0);
  }
  const bool enable = !autoRunEnabled_;
  // Quoted, so that a folder with spaces cannot make the entry start another program.
  const bool done = enable ? ports_.autoRun.Register("\"" + *path + "\"") : ports_.autoRun.Unregister();
  if (done) autoRunEnabled_ = enable;
}

void ServerCore::StartSettingProgram() {
  const std::optional<std::string> folder = ProgramFolderWithSeparator();
  if (!folder) return;
  if (const std::optional<std::string> path = FittingPath(*folder, ports_.names.settingProgram)) {
    ports_.desktop.StartProgram(*path, "", DesktopPort::kShowHidden);
  }
}

void ServerCore::ChooseLanguage(uint32_t id) {
  // A missing item reads as checked, as the platform's menu state of a missing item does.
  const MenuItem* item = FindCommand(menu_, id);
  if (item == nullptr || item->checked) return;
  ports_.language.ApplyLanguage(menu_, id);
  ports_.language.TranslateMenu(menu_, builtInMenu_, resources::kTrayMenu);
}

AboutBoxLabels ServerCore::AboutLabels() const {
  // The version line is one UTF-8 line in every shell: a label in another code page, or with
  // anything but printable ASCII, keeps the built-in one.
  const auto label = [this](const LangText& text) {
    const UiText got = ports_.language.GetLangText(text);
    const bool plain = std::all_of(got.bytes.begin(), got.bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    return plain && !got.bytes.empty() ? got.bytes : std::string(text.builtIn);
  };
  AboutBoxLabels labels;
  labels.server = label(lang_text::kAboutServerVersion);
  labels.hardware = label(lang_text::kAboutHardwareVersion);
  labels.okButton = ports_.language.GetLangText(lang_text::kAboutOk);
  return labels;
}

void ServerCore::ShowAbout() {
  if (!link_.IsConnected()) ports_.shell.ShowMessageBox(ports_.language.GetLangText(lang_text::kBoardNotPoweredOn));
  ports_.shell.ShowAboutBox(MakeAboutBoxTexts(calibration_.LenX, calibration_.LenY, calibration_.AD, AboutLabels()),
                            TrayPopup(builtInMenu_), BoardMonitor());
}

void ServerCore::Exit() {
  exitStarted_ = true;
  engine_.runState.RequestStop();
  StartTimer(DialogTimer::ExitDelay);
  ports_.shell.StopTimer(DialogTimer::Reconnect);
  ports_.shell.StopTimer(DialogTimer::MenuDismissal);
}

}  // namespace qvx
