// Profile files on Linux. A file is replaced by writing a temporary file beside it, flushing it to
// disk and renaming it over the old one, so a crash or a full disk leaves the old file or the new one,
// never a part of either. The new file keeps the old one's permissions, a file the user may not write
// is left alone, and a symbolic link is followed, so a file the user keeps elsewhere stays there. A
// process killed between its temporary file and the rename leaves that file behind: the next save
// removes such leftovers of ours (the file's name, ".tmp-", the pid of a process that is gone).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/unique_fd.h"
#include "platform/profile_storage.h"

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

// The file a path names, through any symbolic links; the path itself when it names no link.
std::string ResolvedTarget(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};  // a dangling link: no file to replace
  std::string target(resolved);
  std::free(resolved);
  return target;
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
void RemoveStaleTemporaries(const std::string& target) {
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
  FileText ReadBytes(const std::string& path) override {
    UniqueFd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (!fd.valid()) {
      return {errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable, {}};
    }
    FileText file{ReadStatus::Ok, {}};
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::read(fd.get(), chunk, sizeof(chunk));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return {ReadStatus::Unreadable, {}};  // a folder of that name, or a failing disk
      if (n == 0) return file;
      file.bytes.append(chunk, static_cast<std::size_t>(n));
    }
  }

  bool ReplaceBytes(const std::string& path, std::string_view bytes) override {
    const std::string target = ResolvedTarget(path);
    if (target.empty()) return Failed("a link to a file that does not exist");
    // A file we could not write in place is not replaced either: the rename would not ask.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) return FailedWith(errno);
    RemoveStaleTemporaries(target);
    // Unique within the process by the counter (calls come one at a time, under the storage's lock)
    // and between processes by the pid; O_EXCL refuses anything already there.
    const std::string temporary =
        target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(nextTemporary_++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return FailedWith(errno);
    struct stat old {};
    const bool written = (::stat(target.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0) &&
                         WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;  // a late write error shows here
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      return FailedWith(error);
    }
    // The rename itself reaches the disk with the folder.
    UniqueFd folder{::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.valid()) ::fsync(folder.get());
    return true;
  }

  bool Exists(const std::string& path) override {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
  }

  // Private: the folders made here hold the user's calibration and language choice.
  void MakeFolder(const std::string& folder) override { ::mkdir(folder.c_str(), 0700); }

 private:
  bool Failed(const char* why) {
    SetFailure(why);
    return false;
  }
  // In the words the Windows storage uses too, so a message reads the same on both.
  bool FailedWith(int error) {
    switch (error) {
      case ENOENT:
      case ENOTDIR: return Failed("its folder does not exist");
      case EACCES:
      case EPERM: return Failed("permission denied");
      case ENOSPC:
      case EDQUOT: return Failed("the disk is full");
      case EROFS: return Failed("the disk is read-only");
      default: return Failed(std::strerror(error));
    }
  }

  unsigned nextTemporary_ = 0;
};

}  // namespace

ProfileStorage& SystemProfileStorage() {
  static LinuxProfileStorage storage;
  return storage;
}

}  // namespace qvx
