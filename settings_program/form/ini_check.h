// Whether an INI file is one the settings program may rewrite: the server reads any file leniently,
// but rewriting a file with lines that are neither a section, a key nor a comment (or with NUL bytes,
// a binary file named by mistake) would garble or drop what the user meant.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qvx {

struct IniProblem {
  std::size_t line = 0;  // 1-based
  std::string what;      // an English clause: "line 3 is neither a section, a key nor a comment"
};

std::optional<IniProblem> FindIniProblem(std::string_view text);

}  // namespace qvx
