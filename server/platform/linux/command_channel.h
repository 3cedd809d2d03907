// The local channel through which `qvx_server --command NAME` reaches the running copy where no X
// window can carry it (the printing shell, a Wayland session): a datagram socket of the user's own
// beside the single-instance lock, mode 0600, which takes only the commands' names and only from
// the same user.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/unique_fd.h"

namespace qvx {

// The socket's path in the private runtime folder; nothing without one.
std::optional<std::string> CommandChannelPath(std::string* why = nullptr);

class CommandListener {
 public:
  // Binds `path` (a stale socket left by an ended copy is replaced); the holder of the
  // single-instance lock alone calls it. Not open, with `why`, when it cannot be bound.
  CommandListener(const std::string& path, std::string& why);
  ~CommandListener();
  CommandListener(const CommandListener&) = delete;
  CommandListener& operator=(const CommandListener&) = delete;

  bool open() const { return fd_.valid(); }
  // Readable when a command waits; -1 when not open. Non-blocking.
  int fd() const { return fd_.get(); }
  // Every waiting datagram that holds a known command's name from this user, in order.
  void Take(const std::function<void(std::string_view name)>& deliver);

 private:
  UniqueFd fd_;
  std::string path_;
};

enum class CommandSendResult { Sent, NoListener };

// Sends `name` to the listener at `path`.
CommandSendResult SendToCommandChannel(const std::string& path, std::string_view name);

}  // namespace qvx
