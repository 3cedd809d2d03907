#include "ini_check.h"

namespace qvx {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; }

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

}  // namespace

std::optional<IniProblem> FindIniProblem(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = Trimmed(text.substr(0, end));
    if (end == std::string_view::npos) {
      end = text.size();
    } else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    text.remove_prefix(end == text.size() ? end : end + 1);

    const auto problem = [number](const char* what) {
      return IniProblem{number, "line " + std::to_string(number) + " " + what};
    };
    if (line.find('\0') != std::string_view::npos) return problem("holds a NUL byte: this is not a text file");
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') return problem("starts a section but does not end with ']'");
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return problem("is neither a section, a key nor a comment");
    if (Trimmed(line.substr(0, equals)).empty()) return problem("has a value but no name before its '='");
  }
  return std::nullopt;
}

}  // namespace qvx
