// The commands `qvx_server --command NAME` sends the running copy, each as the dialog message that
// the tray's menu item (or the calibration adjustment) would give it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/dialog_protocol.h"
#include "common/resource_ids.h"

namespace qvx::server_commands {

struct NamedCommand {
  std::string_view name;
  uint32_t message;  // dialog_protocol::kCommand or kCalibrationAdjust
  uint32_t wParam;   // the command id, or the adjustment's action (0 starts a calibration)
};

inline constexpr std::array<NamedCommand, 5> kCommands{{
    {"calibrate", dialog_protocol::kCalibrationAdjust, 0},
    {"settings", dialog_protocol::kCommand, IDM_SETTING},
    {"about", dialog_protocol::kCommand, IDM_ABOUT},
    {"exit", dialog_protocol::kCommand, IDM_EXIT},
    {"rightclick", dialog_protocol::kCommand, IDM_RIGHT_CLICK},
}};

// The longest name, for a reader's buffer.
inline constexpr size_t kLongestName = 10;

inline constexpr std::optional<NamedCommand> FindCommand(std::string_view name) {
  for (const NamedCommand& command : kCommands) {
    if (command.name == name) return command;
  }
  return std::nullopt;
}

}  // namespace qvx::server_commands
