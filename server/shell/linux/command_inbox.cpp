#include "shell/linux/command_inbox.h"

#include <cstdio>
#include <optional>
#include <string>

#include "app/shell_port.h"

namespace qvx {

void DeliverNamedCommand(ServerCore& core, const server_commands::NamedCommand& command) {
  if (command.message == dialog_protocol::kCalibrationAdjust) {
    if (const std::optional<CalibrationAdjust> action = DecodeCalibrationAdjust(command.wParam)) {
      core.OnCalibrationAdjust(*action);
    }
  } else if (command.message == dialog_protocol::kCommand) {
    core.OnCommand(command.wParam);
  }
}

CommandInbox::CommandInbox() {
  std::string why;
  const std::optional<std::string> path = CommandChannelPath(&why);
  if (path) {
    listener_ = std::make_unique<CommandListener>(*path, why);
    if (listener_->open()) return;
    listener_.reset();
  }
  std::fprintf(stderr, "qvx_server: no command channel: %s\n", why.c_str());
}

void CommandInbox::Deliver(ServerCore& core) {
  if (!listener_) return;
  listener_->Take([&core](std::string_view name) {
    if (const std::optional<server_commands::NamedCommand> command = server_commands::FindCommand(name)) {
      DeliverNamedCommand(core, *command);
    }
  });
}

}  // namespace qvx
