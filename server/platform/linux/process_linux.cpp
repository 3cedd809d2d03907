// The process on Linux. The single instance is a lock held with flock on a file in the user's
// $XDG_RUNTIME_DIR (private to the user, unlike a shared /tmp where anyone could take the name);
// the kernel drops it when the process ends, however it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/unique_fd.h"
#include "platform/process_port.h"
#include "platform/user_language.h"

namespace qvx {
namespace {

constexpr const char* kLockFileName = "qvx_server.lock";

class LinuxProcess final : public ProcessPort {
 public:
  void RaisePriority() override {
    // The closest to a high priority class that the user may take: the lowest nice value allowed.
    for (int nice = -10; nice < 0; nice += 5) {
      if (::setpriority(PRIO_PROCESS, 0, nice) == 0) return;
    }
  }

  bool ClaimSingleInstance() override {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return true;  // no private place: run as the only copy
    const std::string path = std::string(runtime) + "/" + kLockFileName;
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
