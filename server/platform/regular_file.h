// Reading a file that a program is given by name (a calibration, settings or language file, a board
// script): a FIFO would block the open or the read for ever, and a device such as /dev/zero, or a
// huge file, would be read until memory runs out. So a file is opened without blocking, checked to
// be a regular file on the descriptor it was opened as, and read up to a bound; anything else is
// refused with the reason, and nothing of it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvx {

// The bound of an INI file: a calibration, settings or language file.
inline constexpr std::size_t kMaxProfileFileBytes = std::size_t{1} << 20;

enum class FileReadStatus : uint8_t { Ok, Missing, Unreadable };

struct FileRead {
  FileReadStatus status = FileReadStatus::Missing;
  std::string bytes;  // the whole file when Ok, else empty
  std::string why;    // for a person, when not Ok: "it is a folder", "not a regular file", ...
};

// Missing: nothing of that name (or a folder on the way is missing). Unreadable: anything else that
// is not a regular file of at most `maxBytes` bytes that could be read whole.
FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes);

// "larger than 1 MB" and the like, for the reasons above.
inline std::string TooLargeReason(std::size_t maxBytes) {
  constexpr std::size_t kMegabyte = std::size_t{1} << 20;
  if (maxBytes >= kMegabyte && maxBytes % kMegabyte == 0) return "larger than " + std::to_string(maxBytes / kMegabyte) + " MB";
  return "larger than " + std::to_string(maxBytes) + " bytes";
}

}  // namespace qvx
