// The board link on Linux: a hidraw node or character device opened with open(), or a SOCK_SEQPACKET
// Unix socket (the simulator) reached with connect(). All three deliver one block per read; poll()
// bounds each transfer by its time-out, and a transfer that times out was never started, so there
// is nothing to cancel.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/device_port.h"
#include "platform/linux/unique_fd.h"

namespace qvx {
namespace {

// Why open() or connect() failed with `error`, with what a user can do about it.
OpenProblem ProblemOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return {OpenFailure::NoSuchDevice,
              "no such device (the board is unplugged, or no udev rule gives it this name: see qvx_probe --list)"};
    case ENXIO:
    case ENODEV:
      return {OpenFailure::NoSuchDevice, "no such device (the node is there but no device answers it)"};
    case ECONNREFUSED:
      return {OpenFailure::NoSuchDevice, "no such device (nothing listens on this socket)"};
    case EACCES:
    case EPERM:
      return {OpenFailure::PermissionDenied,
              "permission denied: this user may not open it (install the udev rule with portwright, which "
              "lets the user at the seat open the board, or add the user to the group that owns the node)"};
    case EBUSY:
      return {OpenFailure::Busy, "busy: another program holds the device"};
    case EISDIR:
      return {OpenFailure::NotADevice, "not a device (a folder)"};
    default:
      return {OpenFailure::Other, std::string("the device did not open: ") + std::strerror(error)};
  }
}

OpenProblem NotADeviceProblem(mode_t mode) {
  if (S_ISREG(mode)) return {OpenFailure::NotADevice, "not a device (a regular file)"};
  if (S_ISFIFO(mode)) return {OpenFailure::NotADevice, "not a device (a pipe)"};
  if (S_ISDIR(mode)) return {OpenFailure::NotADevice, "not a device (a folder)"};
  return {OpenFailure::NotADevice, "not a device"};
}

UniqueFd ConnectSeqpacket(const std::string& path, OpenProblem& problem) {
  sockaddr_un addr{};
  if (path.size() >= sizeof(addr.sun_path)) {
    problem = ProblemOf(ENAMETOOLONG);
    return {};
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  UniqueFd fd{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
  // A local connect either succeeds or fails at once; it never stays in progress.
  if (!fd.valid() || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
    problem = ProblemOf(errno);
    return {};
  }
  return fd;
}

// Waits until fd is ready for `events`; false on time-out, error or hang-up without data.
bool WaitReady(int fd, short events, uint32_t timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int r = ::poll(&p, 1, static_cast<int>(timeoutMs));
    if (r < 0 && errno == EINTR) continue;
    return r > 0 && (p.revents & events) != 0;
  }
}

class LinuxDevicePort final : public DevicePort {
 public:
  bool Open(const std::string& path) override {
    problem_ = {};
    struct stat st{};
    isSocket_ = ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
    if (isSocket_) {
      fd_ = ConnectSeqpacket(path, problem_);
    } else {
      fd_ = UniqueFd{::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
      if (!fd_.valid()) {
        problem_ = ProblemOf(errno);
        return false;
      }
      // The path is a setting a user can point anywhere: a regular file (or a pipe, a folder) named
      // by mistake must not be written by the handshake every 3 s. Only a device is the board; the
      // check is on what was opened, before any write.
      struct stat opened{};
      if (::fstat(fd_.get(), &opened) != 0) {
        problem_ = ProblemOf(errno);
        fd_.reset();
      } else if (!S_ISCHR(opened.st_mode)) {
        problem_ = NotADeviceProblem(opened.st_mode);
        fd_.reset();
      }
    }
    return fd_.valid();
  }

  OpenProblem LastOpenProblem() const override { return problem_; }

  void Close() override { fd_.reset(); }

  int Read(uint8_t* buffer, int length, uint32_t timeoutMs) override {
    if (!fd_.valid() || !WaitReady(fd_.get(), POLLIN, timeoutMs)) return 0;
    const ssize_t n = ::read(fd_.get(), buffer, static_cast<size_t>(length));
    return n > 0 ? static_cast<int>(n) : 0;
  }

  int Write(const uint8_t* buffer, int length, uint32_t timeoutMs) override {
    if (!fd_.valid() || !WaitReady(fd_.get(), POLLOUT, timeoutMs)) return 0;
    // A peer that has gone away must fail the write, not raise SIGPIPE in the server.
    const ssize_t n = isSocket_ ? ::send(fd_.get(), buffer, static_cast<size_t>(length), MSG_NOSIGNAL)
                                : ::write(fd_.get(), buffer, static_cast<size_t>(length));
    return n > 0 ? static_cast<int>(n) : 0;
  }

 private:
  UniqueFd fd_;
  bool isSocket_ = false;
  OpenProblem problem_;
};

}  // namespace

std::unique_ptr<DevicePort> MakeSystemDevicePort() { return std::make_unique<LinuxDevicePort>(); }

const char* DefaultDevicePath() { return "/dev/Test03Device0"; }

}  // namespace qvx
