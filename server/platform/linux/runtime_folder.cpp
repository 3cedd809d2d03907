#include "platform/linux/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace qvx {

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

std::optional<std::string> SingleInstanceLockPath() {
  const std::optional<std::string> folder = PrivateRuntimeFolder();
  if (!folder) return std::nullopt;
  return *folder + "/qvx_server.lock";
}

}  // namespace qvx
