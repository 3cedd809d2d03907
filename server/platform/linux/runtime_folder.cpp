#include "platform/linux/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace qvx {
namespace {

// Why `folder` is no folder of ours alone; empty when it is. One that is missing is made first, and
// an existing one is checked like a new one.
std::string RefusalOfPrivateFolder(const std::string& folder) {
  ::mkdir(folder.c_str(), 0700);
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return "not a folder";
  if (info.st_uid != ::getuid()) return "it belongs to another user";
  if ((info.st_mode & 077) != 0) return "others may use it";
  return {};
}

// The user's cache folder, when it is the user's own and no one else may change what is in it.
std::string TrustedCacheFolder(std::string& why) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  std::string folder;
  if (cache != nullptr && cache[0] == '/') {
    folder = cache;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.cache";
  } else {
    why = "no cache folder (neither XDG_CACHE_HOME nor HOME is set)";
    return {};
  }
  ::mkdir(folder.c_str(), 0700);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    why = folder + ": " + std::strerror(errno);
  } else if (!S_ISDIR(info.st_mode)) {
    why = folder + ": not a folder";
  } else if (info.st_uid != ::getuid()) {
    why = folder + ": it belongs to another user";
  } else if ((info.st_mode & 022) != 0) {
    why = folder + ": others may write in it";
  } else {
    return folder;
  }
  return {};
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0') return "localhost";
  std::string host(name);
  for (char& c : host) {
    if (c == '/') c = '_';
  }
  return host;
}

}  // namespace

std::optional<std::string> PrivateRuntimeFolder(std::string* why) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime);

  const std::string inTmp = "/tmp/qvx_server-" + std::to_string(::getuid());
  const std::string tmpRefusal = RefusalOfPrivateFolder(inTmp);
  if (tmpRefusal.empty()) return inTmp;

  std::string refused = inTmp + ": " + tmpRefusal;
  std::string cacheRefusal;
  const std::string cache = TrustedCacheFolder(cacheRefusal);
  if (!cache.empty()) {
    const std::string inCache = cache + "/qvx_server-" + HostName();
    cacheRefusal = RefusalOfPrivateFolder(inCache);
    if (cacheRefusal.empty()) return inCache;
    cacheRefusal = inCache + ": " + cacheRefusal;
  }
  if (why != nullptr) *why = refused + "; " + cacheRefusal;
  return std::nullopt;
}

std::optional<std::string> SingleInstanceLockPath(std::string* why) {
  const std::optional<std::string> folder = PrivateRuntimeFolder(why);
  if (!folder) return std::nullopt;
  return *folder + "/qvx_server.lock";
}

}  // namespace qvx
