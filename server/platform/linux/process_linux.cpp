// The process on Linux. The single instance is a lock held with flock on a file in the user's
// private runtime folder (runtime_folder.h); the kernel drops the lock when the process ends,
// however it ends. The file holds the holder's process id, so that the settings program can ask the
// running server to read its settings again.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/linux/runtime_folder.h"
#include "platform/linux/unique_fd.h"
#include "platform/process_port.h"
#include "platform/user_language.h"

namespace qvx {
namespace {

class LinuxProcess final : public ProcessPort {
 public:
  void RaisePriority() override {
    // The closest to a high priority class that the user may take: the lowest nice value allowed.
    for (int nice = -10; nice < 0; nice += 5) {
      if (::setpriority(PRIO_PROCESS, 0, nice) == 0) return;
    }
  }

  bool ClaimSingleInstance() override {
    const std::optional<std::string> path = SingleInstanceLockPath();
    if (!path) return true;  // no private place: run as the only copy
    UniqueFd fd(::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) return true;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
    // Only the holder writes the file, so a copy that finds the lock taken never touches the id.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd.get(), 0) == 0) {
      [[maybe_unused]] const ssize_t written = ::pwrite(fd.get(), pid.data(), pid.size(), 0);
    }
    lock_ = std::move(fd);  // held for the life of the process
    return true;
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
