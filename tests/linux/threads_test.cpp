// The real two-thread server, for ThreadSanitizer above all: the user-interface thread toggles right
// click, reloads the settings, opens the menu and the about box, starts and cancels a calibration,
// nudges the map and exits, while the worker injects a stroke stream from the real simulator
// through the real device layer, and the board is unplugged and comes back. The effects must keep
// their invariants, and the tsan build must report nothing. It runs for about 8 s of real time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/effect_log.h"
#include "app/logging_shell.h"
#include "app/server_application.h"
#include "app/server_core.h"
#include "app/tray_menu.h"
#include "app/worker_runner.h"
#include "board_model.h"
#include "board_script.h"
#include "calibration/calibration_store.h"
#include "platform/clock.h"
#include "platform/device_port.h"
#include "platform/process_port.h"
#include "platform/profile_storage.h"
#include "platform/program_folder.h"
#include "platform/settings_source.h"
#include "sim_server.h"
#include "support/effect_invariants.h"
#include "support/temp_folder.h"

namespace qvx {
namespace {

class OneCopy final : public ProcessPort {
 public:
  void RaisePriority() override {}
  InstanceClaim ClaimSingleInstance() override { return {}; }
  uint16_t UserDefaultLanguageId() override { return 1033; }
  [[noreturn]] void ExitNow(int) override { std::abort(); }
};

// The real simulator serving SCRIPT on a socket, from construction to destruction.
class ServedBoard {
 public:
  ServedBoard(const std::string& socket, const std::string& script) {
    sim::ParseResult parsed = sim::ParseBoardScript(script);
    if (!parsed.script) {
      error_ = parsed.error;
      return;
    }
    board_ = std::make_unique<sim::BoardModel>(std::move(*parsed.script));
    thread_ = std::thread([this, socket] { sim::ServeBoard(socket, *board_, stop_); });
    struct stat info {};
    for (int i = 0; i < 200 && ::stat(socket.c_str(), &info) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~ServedBoard() { Stop(); }
  ServedBoard(const ServedBoard&) = delete;
  ServedBoard& operator=(const ServedBoard&) = delete;
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  std::unique_ptr<sim::BoardModel> board_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Strokes back and forth every 2 ms for two seconds, the board unplugged and plugged back, and
// another stream after the reconnection.
std::string BoardScript() {
  std::string s = "at 500\n";
  for (int i = 0; i < 4; ++i) s += "touch 1000 1000\nstroke 1005 1000 1500 1200 250 every 2\nrelease\nrelease\n";
  s += "at 2500\nunplug\nat 3000\nplug\nat 6300\n";
  for (int i = 0; i < 2; ++i) s += "touch 2000 2000\nstroke 2005 2000 2500 2200 250 every 2\nrelease\nrelease\n";
  return s;
}

TEST(Threads, TheUserInterfaceActsWhileTheWorkerInjectsAndTheBoardComesAndGoes) {
  const test::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string& dir = folder.path();
  const std::string socket = dir + "/board.sock";
  {
    std::ofstream ini(dir + "/settings.ini");
    ini << "[QVX_Server]\nRightClick=1\nDevicePath=" << socket << "\n";
  }

  ServedBoard board(socket, BoardScript());
  ASSERT_EQ(board.error(), "");

  std::mutex effectsMutex;
  test::EffectInvariants invariants;
  std::vector<std::string> effects;
  Clock& clock = SystemClock();
  const uint32_t start = clock.GetTickCount();
  EffectLog log(
      [&](int64_t time, const std::string& body) {
        std::lock_guard lock(effectsMutex);
        invariants.Line(time, body);
        effects.push_back(body);
      },
      [&clock, start] { return static_cast<int64_t>(clock.GetTickCount() - start); });

  LogInputPort input(log);
  std::unique_ptr<SettingsSource> settings = MakeSettingsSourceFromFile(SystemProfileStorage(), dir + "/settings.ini");
  std::unique_ptr<DevicePort> device = MakeSystemDevicePort();
  LoopLoggingShell shell(log, clock, true);
  LoggingDesktop desktop(log, 1024, 768);
  LoggingAutoRun autoRun(log, false, false);
  OneCopy process;
  ThreadWorkerRunner runner(nullptr);
  const PathRules rules = SystemPathRules();
  const CalibrationFilePlace calibrationFile = CalibrationFileAt(dir + "/qvx.cfg");
  ServerApplication application(
      ApplicationPorts{SystemProfileStorage(), calibrationFile, SystemProgramFolder(), process, rules});
  ASSERT_EQ(application.InitInstance().result, InstanceClaim::Result::Claimed);
  ServerCore core(ServerPorts{clock, *device, input, *settings, SystemProfileStorage(), calibrationFile, shell, desktop,
                              SystemProgramFolder(), autoRun, process, runner, application.language(),
                              ProgramNames::Of(dialog_protocol::kLinuxPrograms, ""),
                              rules, &shell});

  // What the user does, at ms after the start.
  const std::vector<std::pair<uint32_t, std::function<void()>>> actions = {
      {900, [&] { core.OnCommand(command_id::kRightClick); }},
      {1100, [&] { core.OnReloadSettings(); }},
      {1300, [&] { core.OnTrayNotify(kTrayIconId, tray_message::kRightButtonUp); }},
      {1500, [&] { core.OnCommand(command_id::kAbout); }},
      {1700, [&] { core.OnCommand(command_id::kCalibrate); }},
      {1900, [&] { core.OnKeyMessage(KeyTransition::Down); }},
      {2100, [&] { core.OnCalibrationAdjust(CalibrationAdjust::NudgeDown); }},
      {2300, [&] { core.OnCommand(command_id::kRightClick); }},
      {2400, [&] { core.OnCommand(command_id::kHideMouse); }},
      {6800, [&] { core.OnCommand(command_id::kCalibrate); }},
      {7000, [&] { core.OnCommand(command_id::kExit); }},
  };
  core.OnInitDialog();
  std::size_t next = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!shell.ended() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const uint32_t now = clock.GetTickCount() - start;
    while (next < actions.size() && actions[next].first <= now) actions[next++].second();
    shell.RunDue(core);
  }
  board.Stop();

  EXPECT_TRUE(shell.ended());
  std::lock_guard lock(effectsMutex);
  EXPECT_EQ(invariants.Finish(), "");
  EXPECT_GE(invariants.leftClicks(), 4u);  // the strokes before the unplug reached the injector
  const auto count = [&](const std::string& line) { return std::count(effects.begin(), effects.end(), line); };
  EXPECT_GE(count("state 2"), 2);  // connected, then again after the board came back
}

// The start-up box runs the dialog's messages in its own loop, as a modal box does: an Exit (a
// signal, `--command exit`) there ends the dialog before its initialisation goes on.
class ExitInStartupBox final : public LoopLoggingShell {
 public:
  using LoopLoggingShell::LoopLoggingShell;
  void ShowMessageBox(const UiText& text) override {
    LoopLoggingShell::ShowMessageBox(text);
    if (core == nullptr) return;
    core->OnCommand(command_id::kExit);
    core->OnTimer(DialogTimer::ExitDelay);
  }
  ServerCore* core = nullptr;
};

TEST(Threads, AnExitInTheStartupBoxLeavesNoWorkerBehind) {
  const test::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string& dir = folder.path();
  const std::string socket = dir + "/board.sock";
  {
    std::ofstream ini(dir + "/settings.ini");
    ini << "[QVX_Server]\nDevicePath=" << socket << "\n";
  }
  ServedBoard board(socket, "at 0\nrelease\nat 3000\nidle\n");
  ASSERT_EQ(board.error(), "");

  std::mutex effectsMutex;
  std::vector<std::string> effects;
  Clock& clock = SystemClock();
  EffectLog log(
      [&](int64_t, const std::string& body) {
        std::lock_guard lock(effectsMutex);
        effects.push_back(body);
      },
      [] { return int64_t{0}; });
  LogInputPort input(log);
  std::unique_ptr<SettingsSource> settings = MakeSettingsSourceFromFile(SystemProfileStorage(), dir + "/settings.ini");
  std::unique_ptr<DevicePort> device = MakeSystemDevicePort();
  ExitInStartupBox shell(log, clock, true);
  LoggingDesktop desktop(log, 1024, 768);
  LoggingAutoRun autoRun(log, false, false);
  OneCopy process;
  ThreadWorkerRunner runner(nullptr);
  const PathRules rules = SystemPathRules();
  const CalibrationFilePlace calibrationFile = CalibrationFileAt(dir + "/qvx.cfg");  // none: the box shows
  ServerApplication application(
      ApplicationPorts{SystemProfileStorage(), calibrationFile, SystemProgramFolder(), process, rules});
  ASSERT_EQ(application.InitInstance().result, InstanceClaim::Result::Claimed);
  {
    ServerCore core(ServerPorts{clock, *device, input, *settings, SystemProfileStorage(), calibrationFile, shell,
                                desktop, SystemProgramFolder(), autoRun, process, runner, application.language(),
                                ProgramNames::Of(dialog_protocol::kLinuxPrograms, ""), rules, &shell});
    shell.core = &core;
    core.OnInitDialog();
    shell.core = nullptr;
    EXPECT_TRUE(shell.ended());
  }
  // The core is gone: a worker the initialisation had started after the end would still run, and
  // connect.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  board.Stop();
  std::lock_guard lock(effectsMutex);
  EXPECT_EQ(std::count(effects.begin(), effects.end(), "state 2"), 0);
}

}  // namespace
}  // namespace qvx
