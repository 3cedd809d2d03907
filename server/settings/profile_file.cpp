#include "settings/profile_file.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <iterator>
#include <limits>
#include <system_error>

namespace qvx {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

// The platform's readers also count the old end-of-file mark, Ctrl-Z, as white space.
constexpr char kControlZ = '\x1A';
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n' || c == kControlZ;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TrimStart(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The platform keeps names and values as C strings: whatever follows a NUL is gone. It trims first.
std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string_view Unquoted(std::string_view raw) {
  if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
    raw = raw.substr(1, raw.size() - 2);
  }
  return raw;
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

std::string Truncated(std::string_view text, std::size_t bufferBytes) {
  return std::string(text.substr(0, bufferBytes == 0 ? 0 : bufferBytes - 1));
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c) {
  if (IsDecimalDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The integer read: control characters and spaces skipped, a sign, then "0x" (lower-case x only) and
// hex digits, or decimal digits; the value wraps at 32 bits as the platform's does.
uint32_t ParseProfileInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] != '\0' && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint32_t value = 0;
  if (text.substr(i, 2) == "0x") {
    for (i += 2; i < text.size() && HexDigitValue(text[i]) >= 0; ++i) {
      value = value * 16u + static_cast<uint32_t>(HexDigitValue(text[i]));
    }
  } else {
    for (; i < text.size() && IsDecimalDigit(text[i]); ++i) value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  return negative ? 0u - value : value;
}

// White space as the C library's conversions skip it in the "C" locale.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether a number that a double cannot hold was too large, rather than too close to 0: its first
// significant digit stands far from the point, on one side or the other, so the side decides.
bool Overflowed(std::string_view number, bool hex) {
  const auto isDigit = [hex](char c) { return hex ? HexDigitValue(c) >= 0 : IsDecimalDigit(c); };
  int64_t order = 0;
  bool significant = false;
  std::size_t i = 0;
  for (; i < number.size() && isDigit(number[i]); ++i) {
    if (significant || number[i] != '0') {
      significant = true;
      ++order;
    }
  }
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && isDigit(number[i]); ++i) {
      if (significant) continue;
      if (number[i] == '0') {
        --order;
      } else {
        significant = true;
      }
    }
  }
  int64_t exponent = 0;
  const char marker = hex ? 'p' : 'e';
  if (i < number.size() && FoldCase(number[i]) == marker) {
    ++i;
    bool negative = false;
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) negative = number[i++] == '-';
    constexpr int64_t kFarEnough = 1'000'000'000;
    for (; i < number.size() && IsDecimalDigit(number[i]); ++i) {
      exponent = std::min(exponent * 10 + (number[i] - '0'), kFarEnough);
    }
    if (negative) exponent = -exponent;
  }
  constexpr int64_t kBitsPerHexDigit = 4;
  return (hex ? order * kBitsPerHexDigit : order) + exponent > 0;
}

}  // namespace

std::optional<int32_t> AtoiValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  constexpr int64_t kLargestMagnitude = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; i < text.size() && IsDecimalDigit(text[i]); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kLargestMagnitude) return std::nullopt;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

double AtofValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  text.remove_prefix(i);
  const bool hex = text.size() >= 2 && text[0] == '0' && FoldCase(text[1]) == 'x';
  if (hex) text.remove_prefix(2);
  // from_chars takes a sign of its own, which atof does not allow a second time.
  if (text.empty() || text.front() == '-') return 0.0;

  double value = 0.0;
  const char* first = text.data();
  const std::from_chars_result result =
      std::from_chars(first, first + text.size(), value, hex ? std::chars_format::hex : std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) return 0.0;  // "0x" alone is the number 0 and an 'x'
  if (result.ec == std::errc::result_out_of_range) {
    const std::string_view number(first, static_cast<std::size_t>(result.ptr - first));
    value = Overflowed(number, hex) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

std::string FixedText(double value) {
  constexpr int kDecimals = 6;
  char buffer[kFixedTextMaxChars + 1];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, kDecimals);
  if (result.ec != std::errc{}) return {};
  return std::string(buffer, result.ptr);
}

void ProfileFile::Load(std::string_view text, BlankLines blankLines) {
  sections_.assign(1, Section{});  // the lines before the first section header
  byteOrderMark_ = text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark;
  if (byteOrderMark_) text.remove_prefix(kUtf8ByteOrderMark.size());

  std::size_t lineNumber = 0;
  bool afterCr = false;
  while (!text.empty()) {
    // The LF of a CRLF ends no line of its own.
    if (!(afterCr && text.front() == '\n')) ++lineNumber;
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    afterCr = end < text.size() && text[end] == '\r';
    const std::string_view line = Trim(text.substr(0, end));
    // A CR LF pair ends one line, not two.
    const bool crlf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
    text.remove_prefix(std::min(end + (crlf ? 2 : 1), text.size()));
    if (line.empty()) {
      if (blankLines == BlankLines::Kept) sections_.back().entries.push_back(Entry{{}, std::nullopt, lineNumber, true});
      continue;
    }

    if (line.front() == '[') {
      const std::size_t close = line.rfind(']');
      if (close != std::string_view::npos) {
        sections_.push_back(Section{std::string(UpToNul(Trim(line.substr(1, close - 1)))), {}});
        continue;
      }
      // Without a closing bracket the line is an ordinary key line of the current section.
    }

    const std::size_t equals = line.find('=');
    const std::string_view key = Trim(line.substr(0, equals));
    std::vector<Entry>& entries = sections_.back().entries;
    // The platform's reader drops a line that starts with '=' when the line before it in the section
    // also had no name; only the file's bytes can tell, so it is matched here.
    const auto lastKeyLine = std::find_if(entries.rbegin(), entries.rend(), [](const Entry& e) { return !e.blank; });
    if (equals != std::string_view::npos && key.empty() && lastKeyLine != entries.rend() && lastKeyLine->key.empty()) {
      continue;
    }

    Entry entry;
    entry.line = lineNumber;
    entry.key = std::string(UpToNul(key));
    if (equals != std::string_view::npos) entry.value = std::string(UpToNul(Trim(line.substr(equals + 1))));
    entries.push_back(std::move(entry));
  }
}

// A name asked for is taken as the platform's functions take it: a C string, without blanks around it.
const ProfileFile::Section* ProfileFile::FindSection(std::string_view name) const {
  name = Trim(UpToNul(name));
  const auto it =
      std::find_if(sections_.begin(), sections_.end(), [&](const Section& s) { return SameName(s.name, name); });
  return it == sections_.end() ? nullptr : &*it;
}

const ProfileFile::Entry* ProfileFile::FindEntry(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return nullptr;
  key = Trim(UpToNul(key));
  const auto it = std::find_if(s->entries.begin(), s->entries.end(),
                               [&](const Entry& e) { return !e.blank && SameName(e.key, key); });
  return it == s->entries.end() ? nullptr : &*it;
}

std::vector<ProfileFile::KeyLine> ProfileFile::KeyLinesOf(std::string_view section) const {
  std::vector<KeyLine> lines;
  if (const Section* found = FindSection(section)) {
    for (const Entry& entry : found->entries) {
      if (!entry.blank) lines.push_back({entry.line, entry.key, entry.value});
    }
  }
  return lines;
}

std::optional<std::string> ProfileFile::Find(std::string_view section, std::string_view key) const {
  const Entry* entry = FindEntry(section, key);
  if (entry == nullptr || !entry->value) return std::nullopt;
  return std::string(Unquoted(*entry->value));
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
  std::optional<std::string> value = Find(section, key);
  return value ? std::move(*value) : std::string(defaultValue);
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::size_t bufferBytes) const {
  const Entry* entry = FindEntry(section, key);
  if (entry != nullptr && entry->value) return Truncated(Unquoted(*entry->value), bufferBytes);
  return Truncated(Unquoted(TrimEnd(UpToNul(defaultValue))), bufferBytes);
}

uint32_t ProfileFile::ReadInt(std::string_view section, std::string_view key, int32_t defaultValue) const {
  // The platform reads the number's text into a buffer of its own, this small.
  constexpr std::size_t kIntBufferBytes = 30;
  const std::string value = ReadString(section, key, "", kIntBufferBytes);
  if (value.empty()) return static_cast<uint32_t>(defaultValue);
  return ParseProfileInt(value);
}

bool ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // The platform drops the blanks before a written name or value and keeps those after it; a name
  // matches without either, as it reads back.
  section = TrimStart(UpToNul(section));
  key = TrimStart(UpToNul(key));
  value = TrimStart(UpToNul(value));

  auto sectionIt = std::find_if(sections_.begin(), sections_.end(),
                                [&](const Section& s) { return SameName(s.name, TrimEnd(section)); });
  if (sectionIt == sections_.end()) {
    sections_.push_back(Section{std::string(section), {}});
    sectionIt = std::prev(sections_.end());
  }
  std::vector<Entry>& entries = sectionIt->entries;
  const auto entryIt = std::find_if(entries.begin(), entries.end(),
                                    [&](const Entry& e) { return !e.blank && SameName(e.key, TrimEnd(key)); });
  if (entryIt == entries.end()) {
    // After the section's last key, before the empty lines that part it from the next one.
    auto place = entries.end();
    while (place != entries.begin() && std::prev(place)->blank) --place;
    entries.insert(place, Entry{std::string(key), std::string(value), 0, false});
    return true;
  }
  if (entryIt->value == value) return false;
  entryIt->value = std::string(value);
  return true;
}

std::string ProfileFile::Text() const {
  std::string text;
  if (byteOrderMark_) text += kUtf8ByteOrderMark;
  for (const Section& section : sections_) {
    // A section without a name has no header to write: its keys join the section before it.
    if (!section.name.empty()) {
      text += '[';
      text += section.name;
      text += ']';
      text += kLineEnd;
    }
    for (const Entry& entry : section.entries) {
      if (entry.blank) {
        text += kLineEnd;
        continue;
      }
      text += entry.key;
      if (entry.value) {
        text += '=';
        text += *entry.value;
      }
      text += kLineEnd;
    }
  }
  return text;
}

ProfileFile PrivateProfile::Read() const {
  const ProfileStorage::FileText file = storage_.Read(path_);
  return ProfileFile(file.status == ProfileStorage::ReadStatus::Ok ? std::string_view(file.bytes) : std::string_view{});
}

std::string PrivateProfile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                       std::size_t bufferBytes) const {
  return Read().ReadString(section, key, defaultValue, bufferBytes);
}

uint32_t PrivateProfile::ReadInt(std::string_view section, std::string_view key, int32_t defaultValue) const {
  return Read().ReadInt(section, key, defaultValue);
}

bool PrivateProfile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  bool unchanged = false;
  const bool written = storage_.Update(path_, [&](std::string_view current) -> std::optional<std::string> {
    ProfileFile file(current);
    if (!file.WriteString(section, key, value)) {
      unchanged = true;
      return std::nullopt;
    }
    return file.Text();
  });
  return written || unchanged;
}

}  // namespace qvx
