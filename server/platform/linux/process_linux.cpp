// The process on Linux. The single instance is a lock held with flock on a file in the user's
// private runtime folder (runtime_folder.h); the kernel drops the lock when the process ends,
// however it ends. Without such a folder, or a lock that can be taken, no copy runs: one that ran
// unlocked could not see a second. The file holds the holder's process id, so that the settings program can ask the
// running server to read its settings again.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/linux/runtime_folder.h"
#include "platform/linux/unique_fd.h"
#include "platform/process_port.h"
#include "platform/user_language.h"

namespace qvx {
namespace {

// The process id the holder of the lock wrote into it; nothing while it has not yet written it.
std::optional<long> HolderOf(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof(text) - 1, 0);
  if (n <= 0) return std::nullopt;
  long pid = 0;
  const auto [end, error] = std::from_chars(text, text + n, pid);
  if (error != std::errc() || end == text || pid <= 0) return std::nullopt;
  return pid;
}

class LinuxProcess final : public ProcessPort {
 public:
  void RaisePriority() override {
    // The closest to a high priority class that the user may take: the lowest nice value allowed.
    for (int nice = -10; nice < 0; nice += 5) {
      if (::setpriority(PRIO_PROCESS, 0, nice) == 0) return;
    }
  }

  InstanceClaim ClaimSingleInstance() override {
    std::string why;
    const std::optional<std::string> path = SingleInstanceLockPath(&why);
    if (!path) {
      return {InstanceClaim::Result::Refused, "no private folder for the single-instance lock (" + why +
                                                  "): set XDG_RUNTIME_DIR to a folder of your own"};
    }
    UniqueFd fd(::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) {
      return {InstanceClaim::Result::Refused, "cannot open the lock " + *path + ": " + std::strerror(errno)};
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) {
        return {InstanceClaim::Result::Refused, "cannot lock " + *path + ": " + std::strerror(errno)};
      }
      const std::optional<long> holder = HolderOf(fd.get());
      return {InstanceClaim::Result::AnotherCopyRuns,
              holder ? "another copy runs (pid " + std::to_string(*holder) + ")" : "another copy runs"};
    }
    // Only the holder writes the file, so a copy that finds the lock taken never touches the id.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd.get(), 0) == 0) {
      [[maybe_unused]] const ssize_t written = ::pwrite(fd.get(), pid.data(), pid.size(), 0);
    }
    lock_ = std::move(fd);  // held for the life of the process
    return {InstanceClaim::Result::Claimed, {}};
  }

  uint16_t UserDefaultLanguageId() override { return qvx::UserDefaultLanguageId(); }

  [[noreturn]] void ExitNow(int status) override {
    std::fflush(nullptr);
    ::_exit(status);
  }

 private:
  UniqueFd lock_;
};

}  // namespace

ProcessPort& SystemProcess() {
  static LinuxProcess process;
  return process;
}

}  // namespace qvx
