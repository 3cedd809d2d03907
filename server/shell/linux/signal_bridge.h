// The Linux server's signals, for both of its shells: SIGINT and SIGTERM ask for the Exit command,
// SIGHUP for a settings reload (what the reload message does on Windows). The handlers only set
// flags; the shell's UI thread takes them, or reads a signalfd, and the bridge passes them to the
// core there, Exit once however often it is asked.
#pragma once

#include <signal.h>

#include "app/server_core.h"
#include "platform/linux/unique_fd.h"

namespace qvx {

class SignalBridge {
 public:
  // Installs the handlers and ignores SIGPIPE; at the program's start, before any thread.
  SignalBridge();
  SignalBridge(const SignalBridge&) = delete;
  SignalBridge& operator=(const SignalBridge&) = delete;

  // Blocks the signals in this thread and in the threads it starts from now on, and gives the mask
  // that lets them in again, for a wait (ppoll) that they are to end.
  static sigset_t BlockForWait();
  // Blocks the signals and opens a non-blocking signalfd for them, before the toolkit starts any
  // thread; -1, and nothing blocked, when none can be made (the shell then polls the flags).
  int OpenFd();
  int fd() const { return fd_.get(); }

  // [UI] What the handlers' flags hold.
  void DeliverFlags(ServerCore& core);
  // [UI] Every signal waiting on the descriptor, in order.
  void DeliverFromFd(ServerCore& core);

 private:
  void RequestExit(ServerCore& core);

  UniqueFd fd_;
  bool exitSent_ = false;
};

}  // namespace qvx
