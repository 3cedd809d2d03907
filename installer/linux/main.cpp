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

constexpr const char* kUsage = "usage: portwright [--help] [--version]\n";

// Options only explain the program; with none it installs. Null: run; else the exit status.
std::optional<int> HandleOptions(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view arg = argv[1];
  if (arg == "--help" && argc == 2) {
    std::printf(
        "%s"
        "Installs the board's udev rule %s, found beside the program, into /etc/udev/rules.d/ and reloads\n"
        "udev; says \"%s\" or \"%s\" (in a message box on a display).\n"
        "%s moves the destination root, as DESTDIR does; udev is then not reloaded.\n"
        "\n"
        "  --help      print this help and exit\n"
        "  --version   print the version and exit\n"
        "\n"
        "Exit status: 0 (the outcome is in the text shown), 2 bad usage.\n",
        kUsage, portwright::kRuleName + 1, portwright::OutcomeText(true), portwright::OutcomeText(false),
        portwright::kDestinationRootVariable);
    return 0;
  }
  if (arg == "--version" && argc == 2) {
    std::printf("portwright %s\n", kQvxVersion);
    return 0;
  }
  const std::string why = arg == "--help" || arg == "--version" ? "nothing may follow " + std::string(arg)
                                                                 : "unknown option " + std::string(arg);
  std::fprintf(stderr, "%sportwright: %s\n", kUsage, why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = HandleOptions(argc, argv)) return *status;
  const std::string module = ModulePath();
  bool installed = false;
  if (!module.empty()) {
    const std::string rule = portwright::PackagePath(module, '/', portwright::kRuleName);
    const char* root = std::getenv(portwright::kDestinationRootVariable);
    const std::string destination = root != nullptr ? root : "";
    installed = portwright::InstallRule(rule, destination);
    // udev is the running system's: a rule installed under a moved root (a package being built, a
    // test) is not the system's to reload. Once the rule is in place it counts as installed; udev
    // reads it at the latest when it next starts.
    if (installed && destination.empty() && !portwright::ReloadUdev()) {
      std::fprintf(stderr, "portwright: udevadm could not reload the rules\n");
    }
  }
  Show(argc, argv, module.empty() ? "portwright" : BaseName(module), portwright::OutcomeText(installed));
  return 0;
}
