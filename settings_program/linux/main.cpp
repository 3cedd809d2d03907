// qvx_server_setting: the settings program the server's Setting command starts from its Setting/
// folder. With a display a window; without one (or with --list) the values as lines; --set writes
// values from the command line. Either way it writes the file the server reads and sends the running
// server SIGHUP.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/dialog_protocol.h"
#include "ini_settings_writer.h"
#include "platform/linux/runtime_folder.h"
#include "platform/profile_storage.h"
#include "qvx_version.h"
#include "server_log_folder.h"
#include "server_notifier_linux.h"
#include "setting_command_line.h"
#if QVX_HAVE_QT
#include "platform/linux/x11_desktop.h"
#include "server_language.h"
#include "settings_window.h"
#endif

namespace qvx {
namespace {

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

#if QVX_HAVE_QT
// The toolkit ends the process when it cannot reach the display: a display named but not answering
// leaves the values printed instead.
bool DisplayUsable() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((wayland != nullptr && wayland[0] != '\0') || CanOpenX11Display()) return true;
  std::fprintf(stderr, "qvx_server_setting: the display %s cannot be opened\n", std::getenv("DISPLAY"));
  return false;
}
#endif

}  // namespace

int SettingMain(int argc, char** argv) {
  const ParsedSettingOptions parsed = ParseSettingOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::fprintf(stderr, "%sqvx_server_setting: %s\n", kSettingUsage, parsed.error.c_str());
    return 2;
  }
  const SettingOptions& options = *parsed.options;
  if (options.help) {
    std::fputs(SettingHelpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("qvx_server_setting %s\n", kQvxVersion);
    return 0;
  }
  const std::string path = SettingsFileToEdit(options.settingsFile);
  std::unique_ptr<SettingsSource> source = MakeSettingsSourceFromFile(SystemProfileStorage(), path);
  IniSettingsWriter writer(SystemProfileStorage(), path);
  LockFileNotifier notifier(SingleInstanceLockPath());
#if QVX_HAVE_QT
  if (!options.list && !options.check && !options.set && HasDisplay() && DisplayUsable()) {
    const ServerLanguage language(dialog_protocol::kLinuxPrograms.server);
    ServerLogFolder logFolder;
    return RunSettingsWindow(argc, argv, SettingsWindowParts{*source, writer, notifier, logFolder, language.texts()});
  }
#else
  if (!options.list && !options.check && !options.set && HasDisplay()) {
    std::fprintf(stderr, "qvx_server_setting: built without a window; the values of %s:\n", path.c_str());
  }
#endif
  const CliOutcome outcome = RunSettingCommand(options, *source, writer, notifier, WhySettingsCannotBeListed(path));
  std::fputs(outcome.out.c_str(), stdout);
  std::fputs(outcome.err.c_str(), stderr);
  return outcome.exitStatus;
}

}  // namespace qvx

int main(int argc, char** argv) { return qvx::SettingMain(argc, argv); }
