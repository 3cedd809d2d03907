// The process on Linux. The single instance is a lock held with flock on a file in the user's
// $XDG_RUNTIME_DIR, or without one in a folder /tmp/qvx_server-UID that is ours alone (a
// directory, owned by us, no access for anyone else: in a shared /tmp another user could otherwise
// take the name first); the kernel drops the lock when the process ends, however it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/linux/unique_fd.h"
#include "platform/process_port.h"
#include "platform/user_language.h"

namespace qvx {
namespace {

constexpr const char* kLockFileName = "qvx_server.lock";

// The folder for the lock, or nothing when no private one can be had.
std::optional<std::string> PrivateRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime);
  const std::string folder = "/tmp/qvx_server-" + std::to_string(::getuid());
  ::mkdir(folder.c_str(), 0700);  // an existing one is checked like a new one
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 077) != 0) {
    return std::nullopt;
  }
  return folder;
}

class LinuxProcess final : public ProcessPort {
 public:
  void RaisePriority() override {
    // The closest to a high priority class that the user may take: the lowest nice value allowed.
    for (int nice = -10; nice < 0; nice += 5) {
      if (::setpriority(PRIO_PROCESS, 0, nice) == 0) return;
    }
  }

  bool ClaimSingleInstance() override {
    const std::optional<std::string> folder = PrivateRuntimeFolder();
    if (!folder) return true;  // no private place: run as the only copy
    const std::string path = *folder + "/" + kLockFileName;
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) return true;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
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
