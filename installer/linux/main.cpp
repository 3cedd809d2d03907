// Portwright on Linux: installs the board's udev rule found beside the program, reloads udev and
// reports the outcome with the same two texts as on Windows, in a message box when there is a
// display (caption: the program's base name), on standard output otherwise; then it ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "package_path.h"
#include "qvx_version.h"
#include "udev_install.h"

#if PORTWRIGHT_HAVE_QT
#include <QApplication>
#include <QMessageBox>
#endif

namespace {

// The program's own path, as /proc gives it; empty when it cannot be had or does not fit.
std::string ModulePath() {
  char buffer[portwright::kPathBufferBytes];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer));
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof(buffer)) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

#if PORTWRIGHT_HAVE_QT
bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}
#endif

void Show(int& argc, char** argv, const std::string& caption, const char* text) {
#if PORTWRIGHT_HAVE_QT
  if (HasDisplay()) {
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromUtf8(text), QMessageBox::Ok);
    box.exec();
    return;
  }
#else
  (void)argc;
  (void)argv;
  (void)caption;
#endif
  std::printf("%s\n", text);
}

constexpr const char* kUsage = "usage: portwright [--ids VVVV:PPPP] [--help] [--version]\n";

struct Options {
  std::optional<portwright::UsbIds> ids;
};

// Null: run with `options`; else the exit status.
std::optional<int> HandleOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string why;
    if ((arg == "--help" || arg == "--version") && argc != 2) {
      why = "nothing may go with " + std::string(arg);
    } else if (arg == "--help") {
      std::printf(
          "%s"
          "Installs the board's udev rule %s, found beside the program (or %s, its former name), into\n"
          "/etc/udev/rules.d/ and reloads udev; says \"%s\" or \"%s\" with the reason (in a message box\n"
          "on a display). %s moves the destination root, as DESTDIR does; udev is then not reloaded.\n"
          "\n"
          "  --ids VVVV:PPPP   the board's USB vendor and product ids, as qvx_probe --list or lsusb shows them;\n"
          "                    without it the rule keeps its own ids (the example's %s, with a warning)\n"
          "  --help            print this help and exit\n"
          "  --version         print the version and exit\n"
          "\n"
          "Exit status: 0 installed, 1 not installed or udev not reloaded (the reason is shown), 2 bad usage.\n",
          kUsage, portwright::kRuleName + 1, portwright::kOldRuleName + 1, portwright::OutcomeText(true),
          portwright::OutcomeText(false), portwright::kDestinationRootVariable, portwright::kPlaceholderIds);
      return 0;
    } else if (arg == "--version") {
      std::printf("portwright %s\n", kQvxVersion);
      return 0;
    } else if (arg == "--ids") {
      if (i + 1 >= argc) {
        why = "--ids needs VVVV:PPPP";
      } else if (!(options.ids = portwright::ParseUsbIds(argv[++i]))) {
        why = "--ids takes four hex digits, a colon and four hex digits (1a2b:3c4d), not " + std::string(argv[i]);
      }
    } else {
      why = "unknown option " + std::string(arg);
    }
    if (!why.empty()) {
      std::fprintf(stderr, "%sportwright: %s\n", kUsage, why.c_str());
      return 2;
    }
  }
  return std::nullopt;
}

struct Outcome {
  bool installed = false;
  std::string note;  // the reason of a failure, or a warning beside a success
};

// The rule beside the program, under its name or its former one.
std::optional<std::string> RuleBeside(const std::string& module, std::string& why) {
  for (const char* name : {portwright::kRuleName, portwright::kOldRuleName}) {
    const std::string path = portwright::PackagePath(module, '/', name);
    if (::access(path.c_str(), F_OK) == 0) return portwright::ReadRule(path, why);
  }
  why = std::string("no rule beside portwright (") + (portwright::kRuleName + 1) + ")";
  return std::nullopt;
}

Outcome Install(const std::string& module, const Options& options) {
  Outcome outcome;
  if (module.empty()) {
    outcome.note = "the program's own folder cannot be found";
    return outcome;
  }
  std::optional<std::string> rule = RuleBeside(module, outcome.note);
  if (!rule) return outcome;
  if (options.ids) {
    rule = portwright::WithIds(std::move(*rule), *options.ids);
  } else if (portwright::IdsOf(*rule) == portwright::kPlaceholderIds) {
    outcome.note = std::string("warning: the rule has the example's ids ") + portwright::kPlaceholderIds +
                   ", not the board's: run portwright --ids VVVV:PPPP with the ids qvx_probe --list shows";
  }
  const char* root = std::getenv(portwright::kDestinationRootVariable);
  const std::string destination = root != nullptr ? root : "";
  std::string why;
  if (!portwright::InstallRule(*rule, destination, why)) {
    outcome.note = why;
    return outcome;
  }
  // udev is the running system's: a rule installed under a moved root (a package being built, a
  // test) is not the system's to reload.
  if (destination.empty() && !portwright::ReloadUdev()) {
    outcome.note = "the rule is in place, but udevadm could not reload the rules: re-plug the board";
    return outcome;
  }
  outcome.installed = true;
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<int> status = HandleOptions(argc, argv, options)) return *status;
  const std::string module = ModulePath();
  const Outcome outcome = Install(module, options);
  if (!outcome.note.empty()) std::fprintf(stderr, "portwright: %s\n", outcome.note.c_str());
  std::string text = portwright::OutcomeText(outcome.installed);
  if (!outcome.note.empty()) text += "\n" + outcome.note;
  Show(argc, argv, module.empty() ? "portwright" : BaseName(module), text.c_str());
  return outcome.installed ? 0 : 1;
}
