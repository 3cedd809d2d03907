// qvx_replay: the real start-up connection sequence and pen worker against a simulated board, on a
// virtual clock, in one OS thread, printing every effect in order. The engine's conformance tests
// are scripts with the output this program gives for them.
#include <charconv>
#include <climits>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/effect_log.h"
#include "app/server_core.h"
#include "calibration/calibration_store.h"
#include "platform/message_box.h"
#include "platform/profile_storage.h"
#include "board_model.h"
#include "board_script.h"
#include "memory_settings_source.h"
#include "replay_scheduler.h"
#include "settings/settings_source.h"
#include "virtual_board_port.h"
#include "virtual_clock.h"

namespace qvx::replay {
namespace {

struct Options {
  std::string settingsFile;
  int32_t screenWidth = 1024;
  int32_t screenHeight = 768;
  uint32_t tick0 = 0;
  int64_t tailMs = 3000;
  std::string calibrationFile;  // empty: none loaded or saved
  std::string script;
};

int Usage() {
  std::fprintf(stderr,
               "usage: qvx_replay [--settings FILE] [--cfg FILE] [--screen WxH] [--tick0 N] [--tail MS] SCRIPT\n");
  return 2;
}

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  int i = 1;
  for (; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    const std::string_view value = argv[i + 1];
    if (flag == "--settings") {
      o.settingsFile = value;
    } else if (flag == "--screen") {
      const size_t x = value.find('x');
      if (x == std::string_view::npos || !ParseNumber(value.substr(0, x), o.screenWidth) ||
          !ParseNumber(value.substr(x + 1), o.screenHeight) || o.screenWidth <= 0 || o.screenHeight <= 0) {
        return false;
      }
    } else if (flag == "--tick0") {
      if (!ParseNumber(value, o.tick0)) return false;
    } else if (flag == "--cfg") {
      o.calibrationFile = value;
      if (o.calibrationFile.empty()) return false;
    } else if (flag == "--tail") {
      if (!ParseNumber(value, o.tailMs) || o.tailMs < 0) return false;
    } else {
      return false;
    }
  }
  if (i != argc - 1) return false;
  o.script = argv[i];
  return true;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The setting statement's value: the words after its name, as written.
std::string SettingValue(const std::vector<std::string>& words) {
  std::string value;
  for (size_t i = 2; i < words.size(); ++i) {
    if (i > 2) value += ' ';
    value += words[i];
  }
  return value;
}

// The replay has no one to show a message box to: it is closed at once.
class ClosedMessageBox final : public MessageBoxPort {
 public:
  void ShowMessage(const UiText&) override {}
};

class Replay final : public ServerUi, public ShortcutSink, public RunStateObserver {
 public:
  Replay(const Options& options, sim::BoardScript script, MemorySettingsSource& source)
      : options_(options),
        endTime_(script.endTime),
        uiEvents_(TakeUiEvents(script)),
        firstReportLine_(FirstReportLine(script)),
        clock_(options.tick0),
        board_(std::move(script)),
        port_(board_, clock_),
        scheduler_(board_),
        log_(stdout, [this] { return clock_.elapsed(); }),
        input_(log_),
        source_(source),
        screenWidth_(options.screenWidth),
        screenHeight_(options.screenHeight),
        store_(SystemProfileStorage(), CalibrationFileAt(options.calibrationFile), messages_, language_,
               [this] { log_.Save(); }),
        core_(ServerPorts{clock_, port_, input_, source_, *this, *this, language_, store_, "board"}) {
    clock_.SetListener(&scheduler_);
    core_.engine().runState.SetObserver(this);
  }

  int Run() {
    ApplyInitialSettings();
    ScheduleScript();
    scheduler_.Schedule(endTime_ + options_.tailMs, [this] { Exit(); });

    scheduler_.RunBusy([this] { core_.Initialize(options_.screenWidth, options_.screenHeight); });
    clock_.Settle();
    for (;;) {
      if (workerRunning_) {
        RunWorkerStep();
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

  // ServerUi
  void SetTrayState(int state) override { log_.Tray(state); }
  void RequestPaint() override {
    log_.Paint();
    PostPaint();
  }
  void HideDialog() override { log_.Hide(); }
  void GetScreenSize(int32_t& width, int32_t& height) override {
    width = screenWidth_;
    height = screenHeight_;
  }
  void ShowCalibrationScreen(int32_t, int32_t) override { PostPaint(); }
  void SetCalibrateItemEnabled(bool) override {}
  void StartReconnectTimer() override { ScheduleReconnect(clock_.elapsed() + ServerCore::kReconnectPeriodMs); }
  void StartWorker() override {
    workerRunning_ = true;
    workerStarted_ = false;
  }
  // ShortcutSink
  void RunShortcutAction(int code) override { log_.Shortcut(code); }
  // RunStateObserver
  void RunStateChanged(RunStateValue value) override { log_.State(value); }

 private:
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
  bool IsInitialSetting(const sim::ScriptEvent& e) const { return e.words[0] == "setting" && e.line < firstReportLine_; }

  void ApplyInitialSettings() {
    for (const sim::ScriptEvent& e : uiEvents_) {
      if (IsInitialSetting(e)) source_.Set(e.words[1], SettingValue(e.words));
    }
  }

  void ScheduleScript() {
    for (const sim::ScriptEvent& e : uiEvents_) {
      if (!IsInitialSetting(e)) scheduler_.Schedule(e.time, [this, &e] { RunUiStatement(e.words); });
    }
  }

  // The dialog paints on the UI thread, as soon as it is free.
  void PostPaint() {
    scheduler_.Schedule(clock_.elapsed(), [this] { Paint(); });
  }

  void Paint() {
    const RunStateValue state = core_.engine().runState;
    if (!run_state::IsCollectingCalibration(state)) return;  // the hold indicator: nothing to print
    DrawLogger canvas;
    core_.PaintCalibrationScreen(canvas);
    log_.Draw(run_state::TargetIndex(state) + 1, canvas.cx, canvas.cy, canvas.text);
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
    void Text(int32_t, int32_t, const UiText& t) override { text = t.bytes; }
    int lines = 0;
    int32_t cx = 0, cy = 0;
    std::string text;
  };

  void RunUiStatement(const std::vector<std::string>& words) {
    if (words[0] == "setting") {
      source_.Set(words[1], SettingValue(words));
    } else if (words[0] == "message" && words[1] == "reload") {
      core_.ReloadSettings();
    } else if (words[0] == "command" && words[1] == "exit") {
      Exit();
    } else if (words[0] == "command" && words[1] == "rightclick") {
      core_.ToggleRightClick();
    } else if (words[0] == "command" && words[1] == "calibrate") {
      core_.StartCalibration();
    } else if (words[0] == "message" && words[1] == "adjust") {
      core_.OnCalibrationAdjust(std::stoul(words[2]));
    } else if (words[0] == "keypress") {
      core_.OnKeyMessage();
    } else if (words[0] == "screen") {
      screenWidth_ = std::stoi(words[1]);
      screenHeight_ = std::stoi(words[2]);
    }
  }

  void ScheduleReconnect(int64_t at) {
    reconnectTimer_ = scheduler_.Schedule(at, [this, at] {
      ScheduleReconnect(at + ServerCore::kReconnectPeriodMs);
      core_.OnReconnectTimer();
    });
  }

  void Exit() {
    if (exiting_) return;
    exiting_ = true;
    core_.RequestExit();
    if (reconnectTimer_) scheduler_.Cancel(*reconnectTimer_);
    reconnectTimer_.reset();
    scheduler_.Schedule(clock_.elapsed() + ServerCore::kExitDelayMs, [this] {
      dialogEnded_ = true;
      core_.RequestExit();  // the end of the dialog stops the worker and waits for it
    });
  }

  void RunWorkerStep() {
    PenWorker& worker = core_.worker();
    bool goOn = false;
    if (!workerStarted_) {
      workerStarted_ = true;
      goOn = worker.Start();
    } else {
      goOn = worker.RunIteration();
    }
    if (!goOn) {
      worker.Finish();
      workerRunning_ = false;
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
  EffectLog log_;
  LogInputPort input_;
  MemorySettingsSource& source_;
  BuiltInLanguage language_;
  int32_t screenWidth_;
  int32_t screenHeight_;
  ClosedMessageBox messages_;
  CalibrationStore store_;
  ServerCore core_;
  std::optional<uint64_t> reconnectTimer_;
  bool workerRunning_ = false;
  bool workerStarted_ = false;
  bool exiting_ = false;
  bool dialogEnded_ = false;
};

}  // namespace

int Main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  const std::optional<std::string> text = ReadFile(options.script);
  if (!text) {
    std::fprintf(stderr, "qvx_replay: cannot read %s\n", options.script.c_str());
    return 1;
  }
  sim::ParseResult parsed = sim::ParseBoardScript(*text);
  if (!parsed.script) {
    std::fprintf(stderr, "qvx_replay: %s: %s\n", options.script.c_str(), parsed.error.c_str());
    return 1;
  }
  std::unique_ptr<SettingsSource> file;
  if (!options.settingsFile.empty()) {
    if (!ReadFile(options.settingsFile)) {
      std::fprintf(stderr, "qvx_replay: cannot read settings %s\n", options.settingsFile.c_str());
      return 1;
    }
    file = MakeSettingsSourceFromFile(options.settingsFile);
  }
  MemorySettingsSource source(file.get());
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  Replay replay(options, std::move(*parsed.script), source);
  return replay.Run();
}

}  // namespace qvx::replay

int main(int argc, char** argv) { return qvx::replay::Main(argc, argv); }
