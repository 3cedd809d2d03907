// Profile files on Linux. A file is replaced by writing a temporary file beside it, flushing it to
// disk and renaming it over the old one, so a crash or a full disk leaves the old file or the new one,
// never a part of either. The new file keeps the old one's permissions, a file the user may not write
// is left alone, and a symbolic link is followed, so a file the user keeps elsewhere stays there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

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
    if (target.empty()) return false;
    // A file we could not write in place is not replaced either: the rename would not ask.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) return false;
    // Unique within the process by the counter (calls come one at a time, under the storage's lock)
    // and between processes by the pid; O_EXCL refuses anything already there.
    const std::string temporary =
        target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(nextTemporary_++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat old {};
    const bool written = (::stat(target.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0) &&
                         WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;  // a late write error shows here
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
      ::unlink(temporary.c_str());
      return false;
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

  void MakeFolder(const std::string& folder) override { ::mkdir(folder.c_str(), 0777); }

 private:
  unsigned nextTemporary_ = 0;
};

}  // namespace

ProfileStorage& SystemProfileStorage() {
  static LinuxProfileStorage storage;
  return storage;
}

}  // namespace qvx
