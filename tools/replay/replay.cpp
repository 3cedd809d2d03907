#include "replay.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/logging_shell.h"
#include "app/server_application.h"
#include "app/server_core.h"
#include "app/tray_menu.h"
#include "board_model.h"
#include "calibration/calibration_store.h"
#include "platform/process_port.h"
#include "platform/profile_storage.h"
#include "replay_program_folder.h"
#include "replay_scheduler.h"
#include "stepping_runner.h"
#include "virtual_board_port.h"
#include "virtual_clock.h"

namespace qvx::replay {
namespace {

uint32_t CommandId(const sim::UiStatement& ui) {
  switch (ui.command) {
    case sim::UiCommand::Id: return ui.commandId;
    case sim::UiCommand::About: return command_id::kAbout;
    case sim::UiCommand::AutoRun: return command_id::kAutoRun;
    case sim::UiCommand::Setting: return command_id::kSetting;
    case sim::UiCommand::HideMouse: return command_id::kHideMouse;
    case sim::UiCommand::Calibrate: return command_id::kCalibrate;
    case sim::UiCommand::Exit: return command_id::kExit;
    case sim::UiCommand::RightClick: return command_id::kRightClick;
    case sim::UiCommand::Close: return 0;  // not a command: the close request
  }
  return 0;
}

DialogKey DialogKeyOf(sim::DialogKeyName key) {
  switch (key) {
    case sim::DialogKeyName::Other: return DialogKey::Other;
    case sim::DialogKeyName::Space: return DialogKey::Space;
    case sim::DialogKeyName::Return: return DialogKey::Return;
    case sim::DialogKeyName::Escape: return DialogKey::Escape;
  }
  return DialogKey::Other;
}

std::vector<Monitor> MonitorsOf(const std::vector<sim::MonitorRect>& rects) {
  std::vector<Monitor> monitors;
  for (const sim::MonitorRect& r : rects) monitors.push_back(Monitor{r.x, r.y, r.width, r.height});
  return monitors;
}

LoggingDesktop::Drawing DrawingOf(sim::DrawingProgram drawing) {
  switch (drawing) {
    case sim::DrawingProgram::None: return LoggingDesktop::Drawing::None;
    case sim::DrawingProgram::Main: return LoggingDesktop::Drawing::Main;
    case sim::DrawingProgram::Screen: return LoggingDesktop::Drawing::Screen;
  }
  return LoggingDesktop::Drawing::None;
}

// The process as the replay has it: one copy, the user's language of --user-lang, and an end at
// once that is printed.
class ReplayProcess final : public ProcessPort {
 public:
  ReplayProcess(EffectLog& log, uint16_t userLanguage) : log_(log), userLanguage_(userLanguage) {}
  void RaisePriority() override {}
  InstanceClaim ClaimSingleInstance() override { return {}; }
  uint16_t UserDefaultLanguageId() override { return userLanguage_; }
  [[noreturn]] void ExitNow(int status) override {
    log_.Exit(status);
    std::fflush(nullptr);  // what the sink has printed so far
    std::_Exit(status);
  }

 private:
  EffectLog& log_;
  uint16_t userLanguage_;
};

class Replay final : public LoggingShell, public EffectObserver {
 public:
  Replay(const Options& options, sim::BoardScript script, MemorySettingsSource& source, EffectLog::LineSink sink)
      : LoggingShell(effectLog_, options.tips),
        options_(options),
        endTime_(script.endTime),
        uiEvents_(TakeUiEvents(script)),
        firstReportLine_(FirstReportLine(script)),
        clock_(options.tick0),
        board_(std::move(script)),
        port_(board_, clock_),
        scheduler_(board_),
        effectLog_(std::move(sink), [this] { return clock_.elapsed(); }),
        input_(effectLog_),
        source_(source),
        desktop_(effectLog_, options.screenWidth, options.screenHeight),
        autoRun_(effectLog_, options.autoRunRegistered, options.autoRunRefused),
        process_(effectLog_, options.userLanguage),
        folder_(options.programDir),
        runner_([this](const std::function<void()>& work) { scheduler_.RunBusy(work); }),
        calibrationFile_(CalibrationFileAt(options.calibrationFile)),
        application_(ApplicationPorts{SystemProfileStorage(), calibrationFile_, folder_, process_, kPathRules}),
        core_(ServerPorts{clock_, port_, input_, source_, SystemProfileStorage(), calibrationFile_, *this, desktop_,
                          folder_, autoRun_, process_, runner_, application_.language(),
                          ProgramNames::Of(dialog_protocol::kReplayPrograms, "board"),
                          kPathRules, this}) {
    clock_.SetListener(&scheduler_);
    if (!options.monitors.empty()) desktop_.SetMonitors(MonitorsOf(options.monitors));
    desktop_.SetCursorReadable(!options.cursorless);
    LogAnimation(options.animation);
  }

  int Run() {
    if (application_.InitInstance().result != InstanceClaim::Result::Claimed) return 0;
    ApplyInitialSettings();
    ScheduleScript();
    scheduler_.Schedule(endTime_ + options_.tailMs, [this] {
      if (!exitAsked_) Command(command_id::kExit);
    });

    scheduler_.RunBusy([this] { core_.OnInitDialog(); });
    clock_.Settle();
    // The dialog's first paint, once its initialisation is over; a worker started by it runs first.
    PostPaint();
    for (;;) {
      if (runner_.running()) {
        runner_.Step();
      } else if (dialogEnded_) {
        break;
      } else if (!scheduler_.Empty()) {
        clock_.AdvanceTo(scheduler_.NextTime());
      } else {
        break;
      }
    }
    return 0;
  }

  // ShellPort: the timers on the virtual clock.
  void StartTimer(DialogTimer timer, uint32_t periodMs) override {
    StopTimer(timer);
    ScheduleTimer(timer, clock_.elapsed() + periodMs, periodMs);
  }
  void StopTimer(DialogTimer timer) override {
    std::optional<uint64_t>& slot = timers_[DialogTimerIndex(timer)];
    if (slot) scheduler_.Cancel(*slot);
    slot.reset();
  }
  void EndDialog() override { dialogEnded_ = true; }

  // EffectObserver
  void RunStateChanged(RunStateValue value) override { effectLog_.State(value); }
  void ShortcutAction(int code) override { effectLog_.Shortcut(code); }
  void CalibrationSaved() override { effectLog_.Save(); }
  void IdentifyPage(int number) override { effectLog_.Identify(number); }
  void CalibrateOn(int number) override { effectLog_.CalibrateOn(number); }

 protected:
  // The dialog paints on the UI thread, as soon as it is free.
  void PostPaint() override {
    scheduler_.Schedule(clock_.elapsed(), [this] { Paint(); });
  }

 private:
  static constexpr PathRules kPathRules{'/', 259};  // the Windows program's paths

  void ScheduleTimer(DialogTimer timer, int64_t at, uint32_t periodMs) {
    timers_[DialogTimerIndex(timer)] = scheduler_.Schedule(at, [this, timer, at, periodMs] {
      ScheduleTimer(timer, at + periodMs, periodMs);  // repeats until the core stops it
      core_.OnTimer(timer);
    });
  }

  static std::vector<sim::ScriptEvent> TakeUiEvents(const sim::BoardScript& script) {
    std::vector<sim::ScriptEvent> events;
    for (const sim::ScriptEvent& e : script.events) {
      if (e.kind == sim::EventKind::Ui) events.push_back(e);
    }
    return events;
  }

  static int FirstReportLine(const sim::BoardScript& script) {
    for (const sim::ScriptEvent& e : script.events) {
      if (e.kind == sim::EventKind::Report) return e.line;
    }
    return INT32_MAX;
  }

  // Setting statements that stand before the first report are the key's values at start.
  bool IsInitialSetting(const sim::ScriptEvent& e) const {
    return e.ui.kind == sim::UiKind::Setting && e.line < firstReportLine_;
  }

  void ApplyInitialSettings() {
    for (const sim::ScriptEvent& e : uiEvents_) {
      if (IsInitialSetting(e)) source_.Set(e.ui.name, e.ui.value);
    }
  }

  void ScheduleScript() {
    for (const sim::ScriptEvent& e : uiEvents_) {
      if (!IsInitialSetting(e)) scheduler_.Schedule(e.time, [this, &e] { RunUiStatement(e.ui); });
    }
  }

  void Paint() {
    const RunStateValue state = core_.engine().runState;
    DrawLogger canvas;
    core_.OnPaint(canvas);
    if (canvas.lines > 0) {
      effectLog_.Draw(run_state::TargetIndex(state) + 1, calibrationOrigin_.x + canvas.cx,
                      calibrationOrigin_.y + canvas.cy, canvas.text);
    }
  }

  // What the calibration screen draws: the first line is the target's vertical stroke.
  struct DrawLogger final : CalibrationCanvas {
    void FillBlack(int32_t, int32_t) override {}
    void Line(int32_t x1, int32_t y1, int32_t, int32_t y2) override {
      if (lines++ == 0) {
        cx = x1;
        cy = (y1 + y2) / 2;
      }
    }
    void Circle(int32_t, int32_t, int32_t, int32_t) override {}
    void Text(int32_t, int32_t, int32_t, int32_t, const UiText& t) override { text = t.bytes; }
    int lines = 0;
    int32_t cx = 0, cy = 0;
    std::string text;
  };

  // A WM_COMMAND: a choice from the open popup closes it first.
  void Command(uint32_t id) {
    if (id == command_id::kExit) exitAsked_ = true;
    if (FindCommand(TrayPopup(core_.menu()), id) != nullptr) CloseOpenMenu();
    core_.OnCommand(id);
  }

  void RunUiStatement(const sim::UiStatement& ui) {
    switch (ui.kind) {
      case sim::UiKind::Command:
        if (ui.command == sim::UiCommand::Close) {
          exitAsked_ = true;
          core_.OnClose();
        } else {
          Command(CommandId(ui));
        }
        break;
      case sim::UiKind::MessageReload: core_.OnReloadSettings(); break;
      case sim::UiKind::MessageAdjust:
        if (const std::optional<CalibrationAdjust> action = DecodeCalibrationAdjust(ui.adjust)) {
          core_.OnCalibrationAdjust(*action, ui.adjustMonitor);
        }
        break;
      case sim::UiKind::KeyPress:
        core_.OnKeyMessage(KeyTransition::Down, DialogKeyOf(ui.key));
        core_.OnKeyMessage(KeyTransition::Up, DialogKeyOf(ui.key));
        break;
      case sim::UiKind::KeyRelease: core_.OnKeyMessage(KeyTransition::Up, DialogKeyOf(ui.key)); break;
      case sim::UiKind::Screen: desktop_.SetScreenSize(ui.width, ui.height); break;
      case sim::UiKind::Monitors:
        desktop_.SetMonitors(MonitorsOf(ui.monitors));
        core_.OnDisplayChange();
        break;
      case sim::UiKind::Setting: source_.Set(ui.name, ui.value); break;
      case sim::UiKind::Tray: core_.OnTrayNotify(kTrayIconId, ui.trayMessage); break;
      case sim::UiKind::Drawing: desktop_.SetDrawing(DrawingOf(ui.drawing)); break;
      case sim::UiKind::Cursor: desktop_.SetCursor(ui.x, ui.y); break;
      case sim::UiKind::Arrival: core_.OnDeviceArrival(); break;
      case sim::UiKind::Resume: core_.OnResume(); break;
    }
  }

  const Options& options_;
  int64_t endTime_;
  std::vector<sim::ScriptEvent> uiEvents_;
  int firstReportLine_;
  sim::VirtualClock clock_;
  sim::BoardModel board_;
  sim::VirtualBoardPort port_;
  ReplayScheduler scheduler_;
  EffectLog effectLog_;
  LogInputPort input_;
  MemorySettingsSource& source_;
  LoggingDesktop desktop_;
  LoggingAutoRun autoRun_;
  ReplayProcess process_;
  ReplayProgramFolder folder_;
  SteppingRunner runner_;
  CalibrationFilePlace calibrationFile_;
  ServerApplication application_;
  ServerCore core_;
  std::array<std::optional<uint64_t>, kDialogTimers.size()> timers_;
  bool exitAsked_ = false;
  bool dialogEnded_ = false;
};

}  // namespace

void RunReplay(const Options& options, sim::BoardScript script, MemorySettingsSource& source,
               EffectLog::LineSink sink) {
  Replay replay(options, std::move(script), source, std::move(sink));
  replay.Run();
}

}  // namespace qvx::replay
