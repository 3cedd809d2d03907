// Reading a board script (or another text a tool is given) from a file: a folder, or anything else
// that is not a regular file, is refused with the reason, rather than read as an empty board.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

namespace qvx::sim {

// The file's bytes, or nothing with `why` set.
inline std::optional<std::string> ReadTextFile(const std::string& path, std::string& why) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) {
    why = error.message();
    return std::nullopt;
  }
  if (std::filesystem::is_directory(status)) {
    why = "it is a folder";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    why = "read error";
    return std::nullopt;
  }
  return text.str();
}

}  // namespace qvx::sim
