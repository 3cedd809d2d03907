// `qvx_server --command NAME`: the command to the running copy, on X11 as the ClientMessage its
// window takes, else through the command channel.
#pragma once

#include "common/server_commands.h"

namespace qvx {

// The exit status: 0 sent, 1 no running copy took it.
int SendServerCommand(const server_commands::NamedCommand& command);

}  // namespace qvx
