// Profile files on Linux. A file is replaced by writing a temporary file beside it, flushing it to
// disk and renaming it over the old one, so a crash or a full disk leaves the old file or the new one,
// never a part of either. The new file keeps the old one's permissions, and a file the user may not
// write is left alone. A save never follows a symbolic link: where the folder is shared, another user
// could point the file at any file of this user, and a save would rewrite that. So the file is
// replaced only when it is a regular file of this user, the temporary file is made new (O_EXCL with
// O_NOFOLLOW), and the rename replaces the name itself, never what a link there points to. A process
// killed between its temporary file and the rename leaves that file behind: the start-up and the
// next save remove such leftovers of ours (the file's name, ".tmp-", the pid of a process that is gone).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/linux/unique_fd.h"
#include "platform/profile_storage.h"
#include "platform/regular_file.h"

namespace qvx {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Why the file at `path` is not to be replaced; empty when it may be (or when there is none yet).
// In the words the Windows storage uses too, so a message reads the same on both.
std::string PlainReason(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return "its folder does not exist";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EROFS: return "the disk is read-only";
    default: return std::strerror(error);
  }
}

std::string RefusalToReplace(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? std::string() : PlainReason(errno);
  if (S_ISLNK(info.st_mode)) return "it is a symbolic link";
  if (S_ISDIR(info.st_mode)) return "it is a folder";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  if (info.st_uid != ::geteuid()) return "it belongs to another user";
  // A file we could not write in place is not replaced either: the rename would not ask.
  if (::access(path.c_str(), W_OK) != 0) return PlainReason(errno);
  return {};
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// The pid in a temporary file's name "NAME.tmp-PID-N", when the name is one of ours for NAME.
std::optional<pid_t> TemporaryOwner(std::string_view entry, std::string_view prefix) {
  if (entry.substr(0, prefix.size()) != prefix) return std::nullopt;
  entry.remove_prefix(prefix.size());
  const std::size_t dash = entry.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(entry.data(), entry.data() + dash, pid);
  if (error != std::errc() || end != entry.data() + dash || pid <= 0) return std::nullopt;
  unsigned counter = 0;
  const auto [end2, error2] = std::from_chars(entry.data() + dash + 1, entry.data() + entry.size(), counter);
  if (error2 != std::errc() || end2 != entry.data() + entry.size()) return std::nullopt;
  return pid;
}

// Removes the temporary files of `target` that a process killed mid-save left: regular files of this
// user whose writer is gone, or is this process (whose saves are done: they run one at a time).
void RemoveStaleTemporariesOf(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string prefix = BaseNameOf(target) + ".tmp-";
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::optional<pid_t> owner = TemporaryOwner(entry->d_name, prefix);
    if (!owner) continue;
    const bool gone = *owner == ::getpid() || (::kill(*owner, 0) != 0 && errno == ESRCH);
    if (!gone) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
      ::unlink(path.c_str());
    }
  }
}

class LinuxProfileStorage final : public ProfileStorage {
 protected:
  FileText ReadBytes(const std::string& path) override { return ReadRegularFile(path, kMaxProfileFileBytes); }

  Outcome ReplaceBytes(const std::string& path, std::string_view bytes) override {
    if (std::string why = RefusalToReplace(path); !why.empty()) return {false, std::move(why)};
    RemoveStaleTemporaries(path);
    // Unique within the process by the counter (calls come one at a time, under the storage's lock)
    // and between processes by the pid; O_EXCL refuses anything already there, a link included.
    const std::string temporary =
        path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(nextTemporary_++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return {false, "cannot make a temporary file beside it: " + PlainReason(errno)};
    struct stat old {};
    const bool written = (::lstat(path.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0) &&
                         WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;  // a late write error shows here
    const int closeError = errno;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
      const int error = !written ? writeError : !closed ? closeError : errno;
      ::unlink(temporary.c_str());
      return {false, PlainReason(error)};
    }
    // The rename itself reaches the disk with the folder.
    UniqueFd folder{::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.valid()) ::fsync(folder.get());
    return {true, {}};
  }

  void RemoveStaleTemporaries(const std::string& path) override { RemoveStaleTemporariesOf(path); }

  bool Exists(const std::string& path) override {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
  }

  // Private: the folders made here hold the user's calibration and language choice.
  void MakeFolder(const std::string& folder) override { ::mkdir(folder.c_str(), 0700); }

 private:
  unsigned nextTemporary_ = 0;
};

}  // namespace

ProfileStorage& SystemProfileStorage() {
  static LinuxProfileStorage storage;
  return storage;
}

}  // namespace qvx
