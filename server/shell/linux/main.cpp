// qvx_server on Linux: the real application core, pen worker thread, clock, device layer and
// settings file, with an input sink chosen at start (uinput, wlr, XTest or the log, named on stderr).
// With no display the shell draws nothing and prints what it would show. SIGHUP reloads the
// settings; SIGINT or SIGTERM is the Exit command.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "app/effect_log.h"
#include "app/logging_shell.h"
#include "app/server_application.h"
#include "calibration/calibration_store.h"
#include "common/debug_log.h"
#include "platform/clock.h"
#include "platform/device_port.h"
#include "platform/documents_folder.h"
#include "platform/linux/uinput_input.h"
#if QVX_HAVE_WAYLAND
#include "platform/linux/wayland_globals.h"
#include "platform/linux/wlr_input.h"
#endif
#if QVX_HAVE_X11
#include "platform/linux/x11_desktop.h"
#include "platform/linux/xtest_input.h"
#endif
#if QVX_HAVE_QT
#include "shell/linux/qt_shell.h"
#endif
#include "platform/process_port.h"
#include "platform/profile_storage.h"
#include "platform/program_folder.h"
#include "platform/regular_file.h"
#include "platform/settings_source.h"
#include "shell/linux/command_sender.h"
#include "shell/linux/printing_server.h"
#include "shell/linux/server_options.h"
#include "shell/linux/server_parts.h"
#include "shell/linux/signal_bridge.h"
#include "qvx_version.h"

namespace qvx {
namespace {

// The settings file a server started with --settings hands to the programs it starts.
constexpr const char* kSettingsFileVariable = "QVX_SETTINGS_FILE";
// The settings window's "Open log folder" opens this file's folder.
constexpr const char* kLogFileVariable = "QVX_LOG_FILE";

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
  if (wayland != nullptr && wayland[0] != '\0') {
#if QVX_HAVE_WAYLAND
    // A compositor named but gone (a session's leftover variable) would end the toolkit too.
    if (ListWaylandGlobals()) return true;
    std::fprintf(stderr, "qvx_server: the Wayland display %s does not answer\n", wayland);
#else
    return true;
#endif
  }
  if (!HasX11Display()) return false;
  if (CanOpenX11Display()) return true;
  std::fprintf(stderr, "qvx_server: the display %s cannot be opened: no desktop shell\n", std::getenv("DISPLAY"));
  return false;
}
#endif

constexpr const char* kUinputPath = "/dev/uinput";

// The input sink: the one asked for, or the first that opens of uinput, wlr on a Wayland compositor
// that offers its two protocols, XTest on X11 and the log. With no display at all nothing would see
// the input: the log is chosen, as a headless run expects. Null when the sink asked for cannot be had.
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
#if QVX_HAVE_WAYLAND
  if (choice == InputChoice::Wlr || (choice == InputChoice::Automatic && HasWaylandDisplay())) {
    // Asked first, on a connection of its own: on a compositor without the protocols (GNOME) the
    // choice moves on with one line saying why.
    const std::optional<std::set<std::string>> globals =
        choice == InputChoice::Automatic ? ListWaylandGlobals() : std::nullopt;
    if (choice == InputChoice::Automatic && !(globals && OffersWlrInput(*globals))) {
      std::fprintf(stderr, "qvx_server: wlr: %s\n",
                   globals ? "the compositor offers no virtual pointer and keyboard" : "no Wayland compositor answers");
    } else if (std::unique_ptr<InputPort> wlr = OpenWlrInput(error)) {
      const char* name = std::getenv("WAYLAND_DISPLAY");
      std::fprintf(stderr, "qvx_server: input: wlr (%s)\n", name != nullptr && name[0] != '\0' ? name : "wayland-0");
      return wlr;
    } else {
      std::fprintf(stderr, "qvx_server: wlr: %s\n", error.c_str());
      if (choice == InputChoice::Wlr) return nullptr;
    }
  }
#else
  if (choice == InputChoice::Wlr) {
    std::fprintf(stderr, "qvx_server: wlr: not built in\n");
    return nullptr;
  }
#endif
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
  Options options;
  std::string why;
  switch (ParseOptions(argc, argv, options, why)) {
    case Parsed::Help: PrintHelp(); return 0;
    case Parsed::Version: std::printf("qvx_server %s\n", kQvxVersion); return 0;
    case Parsed::Bad: return Usage(why);
    case Parsed::Run: break;
  }
  if (options.command) return SendServerCommand(*options.command);
  const std::string& settingsFile = options.settingsFile;
  // A file named on the command line is meant to be used: one that cannot be read is an error, not
  // a silent start on the defaults (only the default search path may lack the file).
  if (!settingsFile.empty()) {
    const FileRead probe = ReadRegularFile(settingsFile, kMaxProfileFileBytes);
    if (probe.status != FileReadStatus::Ok) {
      std::fprintf(stderr, "qvx_server: cannot read the settings file %s: %s\n", settingsFile.c_str(),
                   probe.why.c_str());
      return 2;
    }
    std::error_code error;
    // The settings window that the Setting command starts takes no arguments: it edits this file too.
    const std::filesystem::path absolute = std::filesystem::absolute(settingsFile, error);
    ::setenv(kSettingsFileVariable, (error ? settingsFile : absolute.string()).c_str(), 1);
  }
  static debug_log::StreamSink debugSink(stderr);
  if (!options.logFile.empty()) {
    // Standard error (the journal, for a desktop session) and the file both.
    static debug_log::RotatingFileSink fileSink(options.logFile, debug_log::kLogFileMaxBytes);
    if (!fileSink.IsOpen()) {
      std::fprintf(stderr, "qvx_server: cannot write the log file %s\n", options.logFile.c_str());
      return 2;
    }
    static debug_log::TeeSink both(debugSink, fileSink);
    debug_log::TurnOn(&both);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(options.logFile, error);
    if (!error) ::setenv(kLogFileVariable, absolute.c_str(), 1);
  } else {
    ::unsetenv(kLogFileVariable);  // from the environment it was started in: not this server's file
    if (options.verbose || debug_log::RequestedBy(std::getenv("QVX_LOG"))) debug_log::TurnOn(&debugSink);
  }
  QVX_DEBUG_LOG("qvx_server %s started", kQvxVersion);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  SignalBridge signalBridge;

  Clock& clock = SystemClock();
  const uint32_t start = clock.GetTickCount();
  EffectLog log(stdout, [&clock, start] { return static_cast<int64_t>(clock.GetTickCount() - start); });
  const PathRules rules = SystemPathRules();
  const CalibrationFilePlace calibrationFile = CalibrationFileInDocuments(DocumentsFolder(), rules);
  ServerApplication application(
      ApplicationPorts{SystemProfileStorage(), calibrationFile, SystemProgramFolder(), SystemProcess(), rules});
  const InstanceClaim claim = application.InitInstance();
  switch (claim.result) {
    case InstanceClaim::Result::Claimed: break;
    case InstanceClaim::Result::AnotherCopyRuns:
      std::fprintf(stderr, "qvx_server: %s\n", claim.why.c_str());
      return 0;
    case InstanceClaim::Result::Refused:
      std::fprintf(stderr, "qvx_server: %s\n", claim.why.c_str());
      return 1;
  }

  std::unique_ptr<InputPort> inputPort = OpenInput(options.input, log);
  if (!inputPort) return 1;
  std::unique_ptr<SettingsSource> settings = settingsFile.empty()
                                                 ? MakeSystemSettingsSource()
                                                 : MakeSettingsSourceFromFile(SystemProfileStorage(), settingsFile);
  std::unique_ptr<DevicePort> device = MakeSystemDevicePort();
  const ServerParts parts{clock, *device, *inputPort, *settings, application.language(), calibrationFile, rules};
#if QVX_HAVE_QT
  if (DisplayUsable()) {
    signalBridge.OpenFd();
    return RunDesktopServer(argc, argv, parts, signalBridge);
  }
#endif
  return RunPrintingServer(parts, log, signalBridge);
}

}  // namespace qvx

int main(int argc, char** argv) { return qvx::ServerMain(argc, argv); }
