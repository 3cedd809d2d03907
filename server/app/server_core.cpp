#include "app/server_core.h"

#include "settings/settings_loader.h"

namespace qvx {

ServerCore::ServerCore(ServerPorts ports)
    : ports_(ports),
      settings_(static_cast<int32_t>(ports.input.GetDoubleClickTime())),
      link_(ports.device, ports.defaultDevicePath),
      decoder_(link_, engine_.runState, calibration_, edgeKeys_, ports.shortcuts),
      injector_(calibration_, settings_, ports.input, ports.clock),
      gestures_(ports.input, ports.clock),
      collector_(decoder_, ports.clock, engine_.runState, calibration_, *this),
      connection_(link_, ports.clock, engine_.runState, calibration_, edgeKeys_, settings_.StartWhiteboard, *this),
      worker_(WorkerContext{link_, decoder_, injector_, gestures_, collector_, ports.shortcuts, *this, ports.clock,
                            settings_, calibration_, engine_}) {}

void ServerCore::ApplyDevicePath() {
  link_.SetDevicePath(settings_.DevicePath.empty() ? ports_.defaultDevicePath : settings_.DevicePath);
}

void ServerCore::Initialize(int32_t screenX, int32_t screenY) {
  LoadSettings(settings_, ports_.settingsSource, ports_.input);
  ApplyDevicePath();
  calibration_ = CalibrationData{};  // the start-up values, uncalibrated
  calibration_.ScreenX = screenX;
  calibration_.ScreenY = screenY;
  engine_.runState = run_state::kNotConnected;
  settings_.HideMouse = 0;
  decoder_.ResetLastReturnedStatus();
  engine_.previousStatus = wire::kStatusRelease;

  if (link_.IsConnected()) link_.Close();
  ports_.clock.Sleep(kStartupPauseMs);
  link_.Open();
  ports_.ui.StartReconnectTimer();
  ports_.clock.Sleep(kStartupPauseMs);
  ports_.calibrationStore.Load(calibration_, settings_);
  // The injection state is cleared before the attempt rather than after it, so a worker the
  // attempt starts can never see the reset in the middle of its first contact.
  injector_.ResetDialogState();
  if (!connection_.ConnectBoard() && engine_.runState == run_state::kNotConnected) {
    ports_.ui.SetCalibrateItemEnabled(false);
  }
}

void ServerCore::OnReconnectTimer() {
  if (engine_.runState == run_state::kNotConnected) connection_.ConnectBoard();
}

void ServerCore::ReloadSettings() {
  LoadSettings(settings_, ports_.settingsSource, ports_.input);
  ApplyDevicePath();
}


void ServerCore::StartCalibration() {
  if (!engine_.runState.CompareExchange(run_state::kRunning, run_state::kCollectTarget1)) return;
  int32_t width = 0, height = 0;
  ports_.ui.GetScreenSize(width, height);
  calibration_.ScreenX = width;
  calibration_.ScreenY = height;
  ports_.ui.ShowCalibrationScreen(width, height);
}

void ServerCore::OnKeyMessage() {
  const RunStateValue state = engine_.runState;
  if (!run_state::IsCollectingCalibration(state)) return;
  ports_.ui.HideDialog();
  engine_.runState.CompareExchange(state, run_state::kCalibrationEnded);
}

void ServerCore::OnCalibrationAdjust(uintptr_t action) {
  constexpr double kNudge = 5.0;
  switch (action) {
    case 0: StartCalibration(); break;
    case 1: calibration_.OffsetY = calibration_.OffsetY - kNudge; break;
    case 2: calibration_.OffsetY = calibration_.OffsetY + kNudge; break;
    case 3: calibration_.OffsetX = calibration_.OffsetX - kNudge; break;
    case 4: calibration_.OffsetX = calibration_.OffsetX + kNudge; break;
    default: break;
  }
}

void ServerCore::PaintCalibrationScreen(CalibrationCanvas& canvas) {
  calibrationScreen_.Paint(engine_.runState, calibration_, ports_.language, canvas);
}

void ServerCore::SaveCalibration() { ports_.calibrationStore.Save(calibration_, settings_); }

void ServerCore::ToggleRightClick() {
  settings_.RightClickDisabled = settings_.RightClickDisabled == 0 ? 1 : 0;
  SaveCalibration();
}

}  // namespace qvx
