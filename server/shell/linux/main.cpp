// qvx_server on Linux: the real application core, pen worker thread, clock, device layer and
// settings file, with an input sink chosen at start (uinput, XTest or the log, named on stderr).
// With no display the shell draws nothing and prints what it would show. SIGHUP reloads the
// settings; SIGINT or SIGTERM is the Exit command.
#include <algorithm>
#include <atomic>
#include <system_error>
#include <fstream>
#include <filesystem>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include "app/effect_log.h"
#include "app/logging_shell.h"
#include "app/server_application.h"
#include "app/server_core.h"
#include "app/tray_menu.h"
#include "app/worker_runner.h"
#include "calibration/calibration_store.h"
#include "common/debug_log.h"
#include "platform/clock.h"
#include "platform/device_port.h"
#include "platform/documents_folder.h"
#include "platform/linux/reload_signal.h"
#include "platform/linux/unique_fd.h"
#include "platform/linux/uinput_input.h"
#if QVX_HAVE_X11
#include "platform/linux/x11_desktop.h"
#include "platform/linux/xtest_input.h"
#endif
#if QVX_HAVE_QT
#include "shell/linux/qt_shell.h"
#endif
#include "platform/process_port.h"
#include "platform/profile_storage.h"
#include "platform/thread_priority.h"
#include "platform/program_folder.h"
#include "platform/settings_source.h"
#include "qvx_version.h"

namespace qvx {
namespace {

volatile std::sig_atomic_t g_exitRequested = 0;

extern "C" void OnExitSignal(int) { g_exitRequested = 1; }

void InstallExitSignals() {
  struct sigaction action {};
  action.sa_handler = OnExitSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;
// Without an event descriptor the loop looks for paints and signals this often.
constexpr uint32_t kFallbackLoopMs = 10;

void LoopSignals(sigset_t& set) {
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
}

#if QVX_HAVE_QT
// The desktop shell's signals as a descriptor its event loop watches, so that nothing polls for
// them. Blocked before the toolkit starts any thread, so that no thread takes them; left to their
// handlers (and the shell's polling) when no descriptor can be made.
UniqueFd OpenBlockedSignalFd() {
  sigset_t set;
  LoopSignals(set);
  UniqueFd fd{::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC)};
  if (fd.valid()) ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return fd;
}
#endif

// The printing shell's UI thread sleeps until its next timer, a paint posted from the worker's
// thread (an eventfd) or a signal. The exit and reload signals stay blocked outside the wait and are
// let in only by ppoll, atomically, so one that comes after the loop's last look at the flags still
// ends the wait at once instead of waiting for the next timer.
class LoopWait {
 public:
  LoopWait() : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    sigset_t loopSignals;
    LoopSignals(loopSignals);
    // Threads started later (the worker) inherit the block, so the signals reach this thread only.
    ::pthread_sigmask(SIG_BLOCK, &loopSignals, &waitMask_);
    sigdelset(&waitMask_, SIGINT);
    sigdelset(&waitMask_, SIGTERM);
    sigdelset(&waitMask_, SIGHUP);
  }

  // Any thread; async-signal-safe.
  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(event_.get(), &one, sizeof(one));  // full: a wake-up is pending
  }

  void Wait(uint32_t timeoutMs) {
    if (!event_.valid()) timeoutMs = std::min(timeoutMs, kFallbackLoopMs);
    pollfd p{event_.get(), POLLIN, 0};
    timespec limit{static_cast<time_t>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000000L};
    ::ppoll(&p, event_.valid() ? 1 : 0, timeoutMs == LoopLoggingShell::kNothingDue ? nullptr : &limit, &waitMask_);
    if ((p.revents & POLLIN) != 0) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(event_.get(), &count, sizeof(count));
    }
  }

 private:
  UniqueFd event_;
  sigset_t waitMask_{};
};

// The settings file a server started with --settings hands to the programs it starts.
constexpr const char* kSettingsFileVariable = "QVX_SETTINGS_FILE";
constexpr const char* kUsage = "usage: qvx_server [--settings FILE] [--input uinput|xtest|log]\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "%sqvx_server: %s\n", kUsage, why.c_str());
  return 2;
}

void PrintHelp() {
  std::printf(
      "%s"
      "The whiteboard's server: reads the board's pen reports and turns them into mouse and keyboard input.\n"
      "With a display it lives in the system tray; with none it prints what it would show.\n"
      "\n"
      "  --settings FILE   the settings file (default: qvx/QVX_Server.ini in $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS)\n"
      "  --input uinput    inject through a virtual device on /dev/uinput (X11 and Wayland)\n"
      "  --input xtest     inject through the X display's XTEST extension\n"
      "  --input log       print the events, inject nothing\n"
      "                    (default: with a display uinput, else XTest on X11, else the log; with none the log)\n"
      "  --verbose         log the connection steps, replies, state changes and injected events with their\n"
      "                    time on standard error (or QVX_LOG=debug)\n"
      "  --help            print this help and exit\n"
      "  --version         print the version and exit\n"
      "\n"
      "SIGHUP reloads the settings; SIGINT or SIGTERM ends the program.\n"
      "Exit status: 0 ended (or another copy runs), 1 the input asked for cannot be had, 2 bad usage.\n",
      kUsage);
}

enum class InputChoice : uint8_t { Automatic, Uinput, XTest, Log };

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

[[maybe_unused]] bool HasX11Display() {
  const char* x11 = std::getenv("DISPLAY");
  return x11 != nullptr && x11[0] != '\0';
}

#if QVX_HAVE_QT
// The toolkit ends the process when it cannot reach the display: an X display named but not
// answering leaves the program its printing shell instead.
bool DisplayUsable() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && wayland[0] != '\0') return true;
  if (!HasX11Display()) return false;
  if (CanOpenX11Display()) return true;
  std::fprintf(stderr, "qvx_server: the display %s cannot be opened: no desktop shell\n", std::getenv("DISPLAY"));
  return false;
}
#endif

constexpr const char* kUinputPath = "/dev/uinput";

// The input sink: the one asked for, or the first that opens of uinput, XTest on X11 and the log.
// With no display at all nothing would see the input: the log is chosen, as a headless run expects.
// Null when the sink asked for cannot be had.
std::unique_ptr<InputPort> OpenInput(InputChoice choice, EffectLog& log) {
  std::string error;
  if (choice == InputChoice::Uinput || (choice == InputChoice::Automatic && HasDisplay())) {
    if (std::unique_ptr<InputPort> uinput = OpenUinputInput(kUinputPath, error)) {
      std::fprintf(stderr, "qvx_server: input: uinput (%s)\n", kUinputPath);
      return uinput;
    }
    std::fprintf(stderr, "qvx_server: uinput: %s\n", error.c_str());
    if (choice == InputChoice::Uinput) return nullptr;
  }
#if QVX_HAVE_X11
  if (choice == InputChoice::XTest || (choice == InputChoice::Automatic && HasX11Display())) {
    if (std::unique_ptr<InputPort> xtest = OpenXTestInput(error)) {
      std::fprintf(stderr, "qvx_server: input: xtest\n");
      return xtest;
    }
    std::fprintf(stderr, "qvx_server: xtest: %s\n", error.c_str());
    if (choice == InputChoice::XTest) return nullptr;
  }
#else
  if (choice == InputChoice::XTest) {
    std::fprintf(stderr, "qvx_server: xtest: not built in\n");
    return nullptr;
  }
#endif
  std::fprintf(stderr, "qvx_server: input: log\n");
  return std::make_unique<LogInputPort>(log);
}

}  // namespace

int ServerMain(int argc, char** argv) {
  std::string settingsFile;
  InputChoice inputChoice = InputChoice::Automatic;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option(argv[i]);
    if (option == "--help") {
      PrintHelp();
      return 0;
    }
    if (option == "--version") {
      std::printf("qvx_server %s\n", kQvxVersion);
      return 0;
    }
    if (option == "--verbose") {
      verbose = true;
      continue;
    }
    if (option != "--settings" && option != "--input") return Usage("unknown option " + std::string(option));
    if (i + 1 >= argc) return Usage(std::string(option) + " needs a value");
    const std::string_view value(argv[++i]);
    if (option == "--settings") {
      settingsFile = value;
    } else if (value == "uinput") {
      inputChoice = InputChoice::Uinput;
    } else if (value == "xtest") {
      inputChoice = InputChoice::XTest;
    } else if (value == "log") {
      inputChoice = InputChoice::Log;
    } else {
      return Usage("--input takes uinput, xtest or log, not " + std::string(value));
    }
  }
  // A file named on the command line is meant to be used: one that cannot be read is an error, not
  // a silent start on the defaults (only the default search path may lack the file).
  if (!settingsFile.empty()) {
    std::ifstream probe(settingsFile, std::ios::binary);
    std::error_code error;
    if (!probe || std::filesystem::is_directory(settingsFile, error)) {
      std::fprintf(stderr, "qvx_server: cannot read the settings file %s\n", settingsFile.c_str());
      return 2;
    }
    // The settings window that the Setting command starts takes no arguments: it edits this file too.
    const std::filesystem::path absolute = std::filesystem::absolute(settingsFile, error);
    ::setenv(kSettingsFileVariable, (error ? settingsFile : absolute.string()).c_str(), 1);
  }
  static debug_log::StreamSink debugSink(stderr);
  if (verbose || debug_log::RequestedBy(std::getenv("QVX_LOG"))) debug_log::TurnOn(&debugSink);
  QVX_DEBUG_LOG("qvx_server %s started", kQvxVersion);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  InstallExitSignals();
  InstallReloadSignalHandler();

  Clock& clock = SystemClock();
  const uint32_t start = clock.GetTickCount();
  EffectLog log(stdout, [&clock, start] { return static_cast<int64_t>(clock.GetTickCount() - start); });
  const PathRules rules = SystemPathRules();
  const CalibrationFilePlace calibrationFile = CalibrationFileInDocuments(DocumentsFolder(), rules);
  ServerApplication application(
      ApplicationPorts{SystemProfileStorage(), calibrationFile, SystemProgramFolder(), SystemProcess(), rules});
  if (!application.InitInstance()) return 0;  // another copy runs

  std::unique_ptr<InputPort> inputPort = OpenInput(inputChoice, log);
  if (!inputPort) return 1;
  InputPort& input = *inputPort;
  std::unique_ptr<SettingsSource> settings =
      settingsFile.empty() ? MakeSystemSettingsSource() : MakeSettingsSourceFromFile(settingsFile);
  std::unique_ptr<DevicePort> device = MakeSystemDevicePort();
#if QVX_HAVE_QT
  if (DisplayUsable()) {
    const UniqueFd signalFd = OpenBlockedSignalFd();
    return RunDesktopServer(argc, argv,
                            DesktopServerParts{clock, *device, input, *settings, application.language(),
                                               calibrationFile, rules, [] { return g_exitRequested != 0; },
                                               [] { return TakeReloadRequest(); }, signalFd.get()});
  }
#endif
  // The dialog's UI thread is the main loop: it runs the timers, the paints the worker asks for and
  // the signals, and sleeps in between.
  LoopWait loopWait;
  LoopLoggingShell shell(log, clock, false);
  shell.WakeWith([&loopWait] { loopWait.Wake(); });
  LoggingDesktop desktop(log, kScreenWidth, kScreenHeight);
  LoggingAutoRun autoRun(log, false, false);
  ThreadWorkerRunner runner(RaiseCurrentThreadPriority);
  ServerCore core(ServerPorts{clock, *device, input, *settings, SystemProfileStorage(), calibrationFile, shell,
                              desktop, SystemProgramFolder(), autoRun, SystemProcess(), runner,
                              application.language(),
                              ProgramNames::Of(dialog_protocol::kLinuxPrograms, DefaultDevicePath()),
                              rules, &shell});

  core.OnInitDialog();
  shell.PostFirstPaint();  // the dialog's first paint hides it
  bool exitSent = false;
  while (!shell.ended()) {
    if (g_exitRequested != 0 && !exitSent) {
      exitSent = true;
      core.OnCommand(command_id::kExit);
    }
    if (TakeReloadRequest()) core.OnReloadSettings();
    shell.RunDue(core);
    if (!shell.ended()) loopWait.Wait(shell.MsUntilDue());
  }
  return 0;
}

}  // namespace qvx

int main(int argc, char** argv) { return qvx::ServerMain(argc, argv); }
