// The user's documents folder, where the calibration file lives, and the platform's rules for the
// paths built under it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace qvx {

struct PathRules {
  char separator;
  // The longest path the platform's file calls take, in bytes without the terminator.
  std::size_t maxLength;
};

PathRules SystemPathRules();

// The folder without a trailing separator, or nothing when the platform cannot give it (a redirected
// folder that is offline, an account without one). Windows: the shell's personal folder, not created.
// Linux: XDG_DOCUMENTS_DIR of the user's user-dirs file, else ~/Documents.
std::optional<std::string> DocumentsFolder();

}  // namespace qvx
