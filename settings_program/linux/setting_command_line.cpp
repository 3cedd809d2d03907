#include "setting_command_line.h"

#include <string_view>

#include "ini_check.h"
#include "platform/regular_file.h"
#include "settings/language_text.h"
#include "settings/settings_check.h"
#include "settings_form.h"

namespace qvx {

ParsedSettingOptions ParseSettingOptions(const std::vector<std::string>& arguments) {
  SettingOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (option == "--help") {
      options.help = true;
    } else if (option == "--version") {
      options.version = true;
    } else if (option == "--list") {
      options.list = true;
    } else if (option == "--check") {
      options.check = true;
    } else if (option == "--settings") {
      if (i + 1 >= arguments.size()) return {std::nullopt, "--settings needs a value"};
      options.settingsFile = arguments[++i];
      if (options.settingsFile.empty()) return {std::nullopt, "--settings needs a file name"};
    } else if (option == "--set") {
      options.set = true;
      while (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0) options.assignments.push_back(arguments[++i]);
      if (options.assignments.empty()) return {std::nullopt, "--set needs NAME=VALUE"};
    } else {
      return {std::nullopt, "unknown option " + option};
    }
  }
  if (int{options.set} + int{options.list} + int{options.check} > 1) {
    return {std::nullopt, "--list, --check and --set cannot be used together"};
  }
  return {options, {}};
}

std::string SettingHelpText() {
  return std::string(kSettingUsage) +
         "The whiteboard's settings: a window with a page for each group, or, without a display, the\n"
         "values as lines. Saving writes the server's settings file and asks the running server to use it.\n"
         "\n"
         "  --settings FILE   the settings file (default: the one the server reads, qvx/QVX_Server.ini in\n"
         "                    $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS; else it is made in $XDG_CONFIG_HOME)\n"
         "  --list            print each setting as \"name = value (default ...)\" and exit\n"
         "  --check           print each line the server cannot take as the form has it (a value out of\n"
         "                    range, not a number, an unknown or malformed line) and what it uses instead\n"
         "  --set NAME=VALUE...\n"
         "                    write the values, all or none, and tell the running server\n"
         "  --help            print this help and exit\n"
         "  --version         print the version and exit\n"
         "\n"
         "Without a display (no DISPLAY or WAYLAND_DISPLAY) it lists the values as --list does.\n"
         "Exit status: 0 done (or nothing to change), 1 not saved (--check: a problem found), 2 bad usage\n"
         "or a bad value.\n";
}

std::optional<std::string> WhySettingsCannotBeListed(const std::string& path) {
  const FileRead file = ReadRegularFile(path, kMaxProfileFileBytes);
  switch (file.status) {
    case FileReadStatus::Missing: return std::nullopt;
    case FileReadStatus::Unreadable: return path + ": " + file.why;
    case FileReadStatus::Ok: break;
  }
  if (const std::optional<IniProblem> problem = FindIniProblem(file.bytes)) return path + ": " + problem->what;
  return std::nullopt;
}

CliOutcome RunSettingCommand(const SettingOptions& options, SettingsSource& source, SettingsWriter& writer,
                             ServerNotifier& notifier, const std::optional<std::string>& unlistable) {
  static const BuiltInLanguage english;
  SettingsForm form(english);
  form.Load(source);
  if (options.set) return RunAssignments(form, options.assignments, writer, notifier);
  if (options.check) {
    std::vector<std::string> problems = CheckSettings(source);
    // A file that cannot be read at all checks as no file: its reason is the problem then.
    if (problems.empty() && unlistable) problems.push_back("cannot read the settings file " + *unlistable);
    CliOutcome outcome{problems.empty() ? 0 : 1, problems.empty() ? "no problems\n" : "", {}};
    for (const std::string& problem : problems) outcome.out += problem + "\n";
    return outcome;
  }
  // Defaults listed for a file that is there but unreadable would pass for its values.
  if (unlistable) return {1, {}, "cannot read the settings file " + *unlistable + "\n"};
  return {0, DescribeSettings(form), {}};
}

}  // namespace qvx
