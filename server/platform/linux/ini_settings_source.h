// The settings key on Linux: an INI file in the user's configuration folder or, when there is none,
// in the system's configuration folders, found as the XDG base directory rules say.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvx {

// The paths the file `qvx/<fileName>` may have, in the order they are tried: $XDG_CONFIG_HOME (or
// $HOME/.config), then each folder of $XDG_CONFIG_DIRS (or /etc/xdg). Relative folders are ignored.
std::vector<std::string> SettingsFileCandidates(std::string_view fileName);

// The first candidate that exists, or "" when none does (the key is missing).
std::string LocateSettingsFile(std::string_view fileName);

}  // namespace qvx
