#include "settings/profile_file.h"

#include <algorithm>
#include <cstddef>

namespace qvx {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

std::string ValueOf(std::string_view raw) {
  raw = raw.substr(0, raw.find('\0'));
  if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
    raw = raw.substr(1, raw.size() - 2);
  }
  return std::string(raw);
}

}  // namespace

void ProfileFile::Load(std::string_view text) {
  sections_.clear();
  sections_.push_back(Section{});  // the lines before the first section header
  if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) text.remove_prefix(kUtf8ByteOrderMark.size());

  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty()) continue;

    if (line.front() == '[') {
      const std::size_t close = line.rfind(']');
      if (close != std::string_view::npos) {
        sections_.push_back(Section{std::string(Trim(line.substr(1, close - 1))), {}});
        continue;
      }
      // Without a closing bracket the line is an ordinary key line of the current section.
    }

    const std::size_t equals = line.find('=');
    Entry entry;
    entry.key = std::string(Trim(line.substr(0, equals)));
    if (equals != std::string_view::npos) entry.value = ValueOf(Trim(line.substr(equals + 1)));
    sections_.back().entries.push_back(std::move(entry));
  }
}

std::optional<std::string> ProfileFile::Find(std::string_view section, std::string_view key) const {
  const auto sectionIt =
      std::find_if(sections_.begin(), sections_.end(), [&](const Section& s) { return SameName(s.name, section); });
  if (sectionIt == sections_.end()) return std::nullopt;
  const auto entryIt = std::find_if(sectionIt->entries.begin(), sectionIt->entries.end(),
                                    [&](const Entry& e) { return SameName(e.key, key); });
  if (entryIt == sectionIt->entries.end()) return std::nullopt;
  return entryIt->value;
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
  std::optional<std::string> value = Find(section, key);
  return value ? std::move(*value) : std::string(defaultValue);
}

}  // namespace qvx
