// Portwright on Linux: what takes the place of the driver-store copy is the board's udev rule. The
// rule file beside the program (by the portable path rule) is copied into the rules folder under the
// destination root, through a temporary file and a rename, and udev is told to reload its rules and
// replay the devices' events, so a board already plugged in gets its node and its access at once.
#pragma once

#include <string>

namespace portwright {

inline constexpr const char* kRuleName = "/VelmoraDevice.rules";
inline constexpr const char* kRulesFolder = "/etc/udev/rules.d";
// Moves the destination root, as DESTDIR does for a package build or a test; unset or empty: "/".
inline constexpr const char* kDestinationRootVariable = "PORTWRIGHT_DESTDIR";

// Copies `rulePath` to `destinationRoot` + kRulesFolder + "/VelmoraDevice.rules" (the folders made
// as needed), mode 0644; false when the rule cannot be read or the copy cannot be made.
bool InstallRule(const std::string& rulePath, const std::string& destinationRoot);

// `udevadm control --reload`, then `udevadm trigger`; false when either cannot run or fails.
bool ReloadUdev();

}  // namespace portwright
