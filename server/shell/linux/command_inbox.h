// The running copy's end of `qvx_server --command`: the channel's listener, and each command it
// takes handed to the core as the message it stands for, on the UI thread.
#pragma once

#include <cstdint>
#include <memory>

#include "app/server_core.h"
#include "common/server_commands.h"
#include "platform/linux/command_channel.h"

namespace qvx {

// [UI] What the message filter would do with the command's message.
void DeliverNamedCommand(ServerCore& core, const server_commands::NamedCommand& command);

class CommandInbox {
 public:
  // Opens the listener; where it cannot be had, says so on standard error and the server goes on
  // without it (the ClientMessages and the tray still reach it).
  CommandInbox();
  // Readable when a command waits; -1 without a listener.
  int fd() const { return listener_ ? listener_->fd() : -1; }
  // [UI] Every command waiting.
  void Deliver(ServerCore& core);

 private:
  std::unique_ptr<CommandListener> listener_;
};

}  // namespace qvx
