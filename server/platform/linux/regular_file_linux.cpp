// Regular files on Linux: O_NONBLOCK makes the open of a FIFO return at once (a regular file ignores
// the flag), and fstat on the descriptor decides, so a name swapped after a check cannot slip a FIFO
// or a device in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/linux/unique_fd.h"
#include "platform/regular_file.h"

namespace qvx {

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  const UniqueFd fd{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (!fd.valid()) {
    const int error = errno;
    const bool missing = error == ENOENT || error == ENOTDIR;
    return {missing ? FileReadStatus::Missing : FileReadStatus::Unreadable, {}, std::strerror(error)};
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return {FileReadStatus::Unreadable, {}, std::strerror(errno)};
  if (S_ISDIR(info.st_mode)) return {FileReadStatus::Unreadable, {}, "it is a folder"};
  if (!S_ISREG(info.st_mode)) return {FileReadStatus::Unreadable, {}, "not a regular file"};
  if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes) {
    return {FileReadStatus::Unreadable, {}, TooLargeReason(maxBytes)};
  }
  FileRead file{FileReadStatus::Ok, {}, {}};
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {FileReadStatus::Unreadable, {}, std::strerror(errno)};
    if (n == 0) return file;
    // A file that grows while it is read is held to the bound all the same.
    if (file.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
      return {FileReadStatus::Unreadable, {}, TooLargeReason(maxBytes)};
    }
    file.bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace qvx
