// Portwright on Linux: what takes the place of the driver-store copy is the board's udev rule. The
// rule file beside the program (by the portable path rule) is copied into the rules folder under the
// destination root, through a temporary file and a rename, and udev is told to reload its rules and
// replay the devices' events, so a board already plugged in gets its node and its access at once.
//
// The rule's name sorts before the seat rules (73-seat-late.rules acts on the "uaccess" tag), so a
// board plugged in during a session is opened to the user at the seat.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace portwright {

inline constexpr const char* kRuleName = "/70-qvx-whiteboard.rules";
// The name the rule had before; a package built with it still has it beside the program.
inline constexpr const char* kOldRuleName = "/VelmoraDevice.rules";
inline constexpr const char* kRulesFolder = "/etc/udev/rules.d";
// Moves the destination root, as DESTDIR does for a package build or a test; unset or empty: "/".
inline constexpr const char* kDestinationRootVariable = "PORTWRIGHT_DESTDIR";
// The example rule's ids, to be replaced by the board's.
inline constexpr const char* kPlaceholderIds = "1234:5678";

// The board's USB ids as `lsusb` and `qvx_probe --list` show them: "vvvv:pppp", four hex digits each.
struct UsbIds {
  std::string vendor;
  std::string product;
};
std::optional<UsbIds> ParseUsbIds(std::string_view text);

// The rule's text with its idVendor and idProduct values set to `ids`.
std::string WithIds(std::string rule, const UsbIds& ids);
// The ids the rule names ("vvvv:pppp"), or empty when it names none.
std::string IdsOf(const std::string& rule);

// Reads the rule at `rulePath`: nothing, with the reason in `why`, when it cannot be read.
std::optional<std::string> ReadRule(const std::string& rulePath, std::string& why);

// Writes `rule` to `destinationRoot` + kRulesFolder + kRuleName (the folders made as needed), mode
// 0644; false, with the reason in `why`, when the copy cannot be made.
bool InstallRule(const std::string& rule, const std::string& destinationRoot, std::string& why);

// `udevadm control --reload`, then `udevadm trigger`; false when either cannot run or fails.
bool ReloadUdev();

}  // namespace portwright
