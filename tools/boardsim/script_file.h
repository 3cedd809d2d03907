// Reading a board script (or another text a tool is given) from a file: a folder, a FIFO, a device
// or anything else that is not a regular file is refused with the reason, rather than read as an
// empty board, waited on for ever or read without end; so is a file larger than the bound.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "platform/regular_file.h"

namespace qvx::sim {

// A script holds at most 1 000 000 events; a probe's record of that many blocks, each a line of raw
// bytes with its time, stays well below this.
inline constexpr std::size_t kMaxScriptBytes = std::size_t{256} << 20;

// The file's bytes, or nothing with `why` set.
inline std::optional<std::string> ReadTextFile(const std::string& path, std::string& why,
                                               std::size_t maxBytes = kMaxScriptBytes) {
  FileRead file = ReadRegularFile(path, maxBytes);
  if (file.status != FileReadStatus::Ok) {
    why = std::move(file.why);
    return std::nullopt;
  }
  return std::move(file.bytes);
}

}  // namespace qvx::sim
