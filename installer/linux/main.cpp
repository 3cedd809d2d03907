// Portwright on Linux: installs the board's udev rule found beside the program, reloads udev and
// reports the outcome with the same two texts as on Windows, in a message box when there is a
// display (caption: the program's base name), on standard output otherwise; then it ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "package_path.h"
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

}  // namespace

int main(int argc, char** argv) {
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
