#include "server_notifier_linux.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

#include "platform/linux/unique_fd.h"

namespace qvx {
namespace {

constexpr std::string_view kServerName = "qvx_server";

// At most `limit` bytes of the file at `fd`.
std::string ReadSome(int fd, std::size_t limit) {
  std::string text(limit, '\0');
  std::size_t have = 0;
  while (have < limit) {
    const ssize_t n = ::read(fd, text.data() + have, limit - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  text.resize(have);
  return text;
}

// "PID\n" as the server writes it.
std::optional<pid_t> ParsePid(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || pid <= 0) return std::nullopt;
  return pid;
}

// The process runs the server program and belongs to this user.
bool IsOurServer(const std::string& procRoot, pid_t pid) {
  const std::string folder = procRoot + "/" + std::to_string(pid);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || info.st_uid != ::getuid()) return false;
  UniqueFd comm(::open((folder + "/comm").c_str(), O_RDONLY | O_CLOEXEC));
  if (!comm.valid()) return false;
  std::string name = ReadSome(comm.get(), 64);
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name == kServerName;
}

}  // namespace

ServerNotifier::Status LockFileNotifier::RequestReload() {
  if (!lockPath_) return Status::NoServer;
  UniqueFd fd(::open(lockPath_->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return Status::NoServer;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) return Status::NoServer;
  // A shared lock is had only while no server holds its exclusive one; closing the file drops it.
  if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK) return Status::NoServer;
  const std::optional<pid_t> pid = ParsePid(ReadSome(fd.get(), 32));
  if (!pid || !IsOurServer(procRoot_, *pid)) return Status::NoServer;
  return ::kill(*pid, SIGHUP) == 0 ? Status::Reloaded : Status::Failed;
}

}  // namespace qvx
