#include "platform/linux/command_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/server_commands.h"
#include "platform/linux/runtime_folder.h"

namespace qvx {
namespace {

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

std::optional<std::string> CommandChannelPath(std::string* why) {
  const std::optional<std::string> folder = PrivateRuntimeFolder(why);
  if (!folder) return std::nullopt;
  return *folder + "/qvx_server.command";
}

CommandListener::CommandListener(const std::string& path, std::string& why) {
  sockaddr_un address;
  if (!FillAddress(path, address)) {
    why = path + ": the path is too long for a socket";
    return;
  }
  UniqueFd fd{::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
  if (!fd.valid()) {
    why = std::string("socket: ") + std::strerror(errno);
    return;
  }
  // The sender's credentials come with each datagram, so that another user's are dropped even
  // where the folder's mode would let them through.
  const int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof(on));
  // We hold the instance lock: a socket there is an ended copy's.
  ::unlink(path.c_str());
  const mode_t before = ::umask(0177);
  const int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  const int bindError = errno;
  ::umask(before);
  if (bound != 0) {
    why = path + ": " + std::strerror(bindError);
    return;
  }
  ::chmod(path.c_str(), 0600);
  fd_ = std::move(fd);
  path_ = path;
}

CommandListener::~CommandListener() {
  if (fd_.valid()) ::unlink(path_.c_str());
}

void CommandListener::Take(const std::function<void(std::string_view name)>& deliver) {
  if (!fd_.valid()) return;
  for (;;) {
    char buffer[server_commands::kLongestName + 1];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    iovec io{buffer, sizeof(buffer)};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    const ssize_t n = ::recvmsg(fd_.get(), &message, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // EAGAIN: nothing more waits
    }
    bool fromUs = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
        ucred credentials;
        std::memcpy(&credentials, CMSG_DATA(c), sizeof(credentials));
        fromUs = credentials.uid == ::getuid();
      }
    }
    if (!fromUs || (message.msg_flags & MSG_TRUNC) != 0) continue;
    const std::string_view name(buffer, static_cast<size_t>(n));
    if (server_commands::FindCommand(name)) deliver(name);
  }
}

CommandSendResult SendToCommandChannel(const std::string& path, std::string_view name) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return CommandSendResult::NoListener;
  UniqueFd fd{::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  if (!fd.valid()) return CommandSendResult::NoListener;
  const ssize_t n = ::sendto(fd.get(), name.data(), name.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                             sizeof(address));
  return n == static_cast<ssize_t>(name.size()) ? CommandSendResult::Sent : CommandSendResult::NoListener;
}

}  // namespace qvx
