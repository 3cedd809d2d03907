// The simulator's Linux server: a SOCK_SEQPACKET Unix socket, so each block the board sends is one
// read for the host, as with the board's hidraw node. While the board is unplugged the socket file
// is gone, so a host's open fails as it would for an absent device.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/linux/unique_fd.h"
#include "script_clock.h"
#include "sim_server.h"

namespace qvx::sim {
namespace {

constexpr int kPollCapMs = 200;  // how long a poll may sleep before the stop flag is looked at again
constexpr const char* kStagingSuffix = ".new";

class SocketServer {
 public:
  SocketServer(std::string path, BoardModel& board) : path_(std::move(path)), board_(board) {}
  ~SocketServer() {
    StopListening();
    if (lock_.valid()) ::unlink(LockPath().c_str());
  }
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  bool Listen() {
    sockaddr_un addr{};
    if (path_.size() >= sizeof(addr.sun_path)) {
      std::fprintf(stderr, "qvx_boardsim: socket path too long: %s\n", path_.c_str());
      return false;
    }
    struct stat st{};
    if (::lstat(path_.c_str(), &st) == 0) {
      if (!S_ISSOCK(st.st_mode)) {
        std::fprintf(stderr, "qvx_boardsim: %s exists and is not a socket\n", path_.c_str());
        return false;
      }
    }
    // A simulator that serves the path holds a lock beside it: a second one must not take its socket
    // away. (Connecting to ask would itself be a host arriving.) Only a socket left behind by an
    // earlier run, whose lock went with it, is replaced.
    lock_ = UniqueFd{::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)};
    if (!lock_.valid()) {
      // No lock beside the path means no simulator there: the folder is missing or not ours to write.
      std::fprintf(stderr, "qvx_boardsim: cannot listen on %s: %s\n", path_.c_str(),
                   errno == ENOENT ? "its folder is missing" : std::strerror(errno));
      return false;
    }
    if (::flock(lock_.get(), LOCK_EX | LOCK_NB) != 0) {
      std::fprintf(stderr, "qvx_boardsim: another simulator listens on %s\n", path_.c_str());
      lock_.reset();
      return false;
    }
    if (S_ISSOCK(st.st_mode)) ::unlink(path_.c_str());
    // Bound under a name of its own and renamed into place once it listens, as udev places its
    // links: a host that sees the path appear (the server watches its folder) can connect at once.
    // A path with no room for the longer name is bound where it is.
    const std::string staging = path_ + kStagingSuffix;
    const std::string& bound = staging.size() < sizeof(addr.sun_path) ? staging : path_;
    if (struct stat left{}; ::lstat(staging.c_str(), &left) == 0 && S_ISSOCK(left.st_mode)) ::unlink(staging.c_str());
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, bound.c_str(), bound.size() + 1);
    UniqueFd fd{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (!fd.valid() || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(fd.get(), 4) != 0 || (&bound != &path_ && ::rename(bound.c_str(), path_.c_str()) != 0)) {
      std::fprintf(stderr, "qvx_boardsim: cannot listen on %s: %s\n", path_.c_str(), std::strerror(errno));
      if (&bound != &path_) ::unlink(staging.c_str());
      return false;
    }
    listener_ = std::move(fd);
    return true;
  }

  int Run(const std::atomic<bool>& stop) {
    if (!Listen()) return 1;
    while (!stop.load()) {
      board_.AdvanceTo(clock_.Now());
      FollowPlug();
      SendDue();
      if (!Wait()) return 1;
    }
    return 0;
  }

 private:
  void StopListening() {
    if (listener_.valid()) {
      listener_.reset();
      ::unlink(path_.c_str());
    }
  }

  // Unplug closes the host's connection and removes the socket; plug brings it back.
  void FollowPlug() {
    if (!board_.pluggedIn()) {
      if (host_.valid()) {
        SendDue();
        host_.reset();
        board_.DisconnectHost();
      }
      StopListening();
    } else if (!listener_.valid()) {
      Listen();
    }
  }

  void SendDue() {
    while (host_.valid() && board_.HasBlock()) {
      const OutboundBlock& block = board_.FrontBlock();
      const ssize_t n = ::send(host_.get(), block.bytes.data(), static_cast<size_t>(block.length), MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the host reads it later
      if (n < 0) {
        DropHost();
        return;
      }
      board_.PopBlock();
    }
  }

  void DropHost() {
    host_.reset();
    board_.DisconnectHost();
  }

  void Accept() {
    UniqueFd fd{::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)};
    if (!fd.valid()) return;
    if (host_.valid()) return;  // one host at a time: the newcomer is closed at once
    clock_.Start();
    board_.AdvanceTo(clock_.Now());  // board events at this time come before the host's
    if (!board_.ConnectHost()) return;
    host_ = std::move(fd);
  }

  void ReadFromHost() {
    uint8_t data[64];
    for (;;) {
      const ssize_t n = ::recv(host_.get(), data, sizeof(data), 0);
      if (n > 0) {
        board_.HostWrote(data, static_cast<int>(n), clock_.Now());
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      DropHost();  // closed (0) or failed
      return;
    }
  }

  bool Wait() {
    pollfd fds[2];
    nfds_t count = 0;
    int hostIndex = -1, listenIndex = -1;
    if (host_.valid()) {
      hostIndex = static_cast<int>(count);
      fds[count++] = {host_.get(), static_cast<short>(POLLIN | (board_.HasBlock() ? POLLOUT : 0)), 0};
    }
    if (listener_.valid()) {
      listenIndex = static_cast<int>(count);
      fds[count++] = {listener_.get(), POLLIN, 0};
    }
    const auto timeout = static_cast<int>(clock_.WaitMs(board_, kPollCapMs));
    const int r = ::poll(fds, count, timeout);
    if (r < 0) return errno == EINTR;
    board_.AdvanceTo(clock_.Now());
    if (hostIndex >= 0 && fds[hostIndex].revents != 0) {
      if (fds[hostIndex].revents & (POLLIN | POLLHUP | POLLERR)) ReadFromHost();
      if (host_.valid() && (fds[hostIndex].revents & POLLOUT)) SendDue();
    }
    if (listenIndex >= 0 && (fds[listenIndex].revents & POLLIN) && listener_.valid()) Accept();
    return true;
  }

  std::string LockPath() const { return path_ + ".lock"; }

  std::string path_;
  BoardModel& board_;
  ScriptClock clock_;
  UniqueFd lock_;  // held for as long as this simulator serves the path
  UniqueFd listener_;
  UniqueFd host_;
};

}  // namespace

namespace {
std::atomic<bool>* g_stop = nullptr;
extern "C" void OnTerminationSignal(int) {
  if (g_stop != nullptr) g_stop->store(true);
}
}  // namespace

void StopOnTerminationRequest(std::atomic<bool>& stop) {
  g_stop = &stop;
  struct sigaction action{};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

int ServeBoard(const std::string& listenPath, BoardModel& board, const std::atomic<bool>& stop) {
  SocketServer server(listenPath, board);
  return server.Run(stop);
}

}  // namespace qvx::sim
