// Serves a BoardModel to one host at a time, in real time, on the platform's stand-in for the
// board's device: a SOCK_SEQPACKET Unix socket on Linux, a message-mode named pipe on Windows.
// The script clock starts at 0 when the first host connects.
#pragma once

#include <atomic>
#include <string>

#include "board_model.h"

namespace qvx::sim {

// Runs until `stop` becomes true; 0 on a clean stop, else non-zero with a message on stderr.
int ServeBoard(const std::string& listenPath, BoardModel& board, const std::atomic<bool>& stop);

// Makes Ctrl-C and a termination request set `stop`, so the server can remove what it made.
void StopOnTerminationRequest(std::atomic<bool>& stop);

}  // namespace qvx::sim
