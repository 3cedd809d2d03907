// qvx_server_setting's command line, and what it does without a window: list the values, or write
// NAME=VALUE assignments all together.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "setting_cli.h"
#include "platform/settings_source.h"
#include "settings_writer.h"

namespace qvx {

inline constexpr const char* kSettingUsage =
    "usage: qvx_server_setting [--settings FILE] [--list | --check | --set NAME=VALUE...]\n";

struct SettingOptions {
  std::string settingsFile;  // empty: the server's own search path
  bool list = false;
  bool check = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> assignments;  // after --set; at least one when set
  bool set = false;
};

struct ParsedSettingOptions {
  std::optional<SettingOptions> options;
  std::string error;  // why the command line is wrong, when options is empty
};

ParsedSettingOptions ParseSettingOptions(const std::vector<std::string>& arguments);

std::string SettingHelpText();

// Why the settings file at `path` cannot be listed: it is there but is no readable regular file (a
// folder, a FIFO, a file we may not read, one too large), or holds what is no INI text (a binary file
// named by mistake), said as "PATH: why". Nothing when it can be listed, or when it is missing (every
// value is then its default).
std::optional<std::string> WhySettingsCannotBeListed(const std::string& path);

// The current values as "name = value (default ...)" lines, or the assignments written (then the
// server told), in English for scripts. Exit status 0, 1 (not saved, or `unlistable`: the reason the
// file cannot be listed) or 2 (a bad assignment).
CliOutcome RunSettingCommand(const SettingOptions& options, SettingsSource& source, SettingsWriter& writer,
                             ServerNotifier& notifier, const std::optional<std::string>& unlistable);

}  // namespace qvx
