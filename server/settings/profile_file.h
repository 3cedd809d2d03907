// ProfileFile: a private-profile (INI) file held in memory, read and written one key at a time as the
// platform's profile functions do it. It does no I/O: the caller hands it the file's bytes and takes
// the new bytes back. PrivateProfile puts it on a file through the storage port.
//
// Reading rules: lines end at LF, CR or CRLF; white space (space, tab, VT, FF, Ctrl-Z) around a line,
// a section name, a key and a value is dropped, and blank lines are skipped; "[name]" starts a section
// (the last ']' closes the name, text after it is ignored), and a line before any section belongs to
// the section named ""; a key line is "key=value" (a line without '=' is a key without a value, which
// reads as missing); a name or value ends at a NUL byte (after the blanks are dropped, so blanks before
// the NUL stay); names match without regard to (ASCII) case; only the first section of a name is
// searched, and in it the first line of a key wins; a value in a matching pair of quotes (' or ") loses
// them when read. A UTF-8 byte-order mark at the start is skipped.
//
// Writing rules: a written key replaces the value of its first line in place, or is added at the end
// of its section; a new section goes at the end of the file. The whole file is then written out again
// in one normal form: CRLF lines, "[name]" and "key=value" as they were read, no blank lines (comment
// lines stay, as keys without a value), the byte-order mark kept. Every section and key that was read
// is written back, whoever owns it.
//
// The program uses this on Windows as well, not the platform's own functions: under Wine the two give
// the same results and the same bytes on disk for awkward and random files (tests/win32_profile), and
// with ours a save is one whole file replaced at once under the storage's one lock, rather than one
// rewrite of the file per key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/profile_storage.h"

namespace qvx {

class ProfileFile {
 public:
  // The platform's callers read every value into a buffer of this size.
  static constexpr std::size_t kValueBufferBytes = 260;

  // The platform's functions drop a file's blank lines when they rewrite it, and so does this
  // model by default; the settings program keeps them, so that a technician's layout survives.
  enum class BlankLines : uint8_t { Dropped, Kept };

  ProfileFile() = default;
  explicit ProfileFile(std::string_view text, BlankLines blankLines = BlankLines::Dropped) { Load(text, blankLines); }

  // Replaces what is held with the sections and keys of `text`.
  void Load(std::string_view text, BlankLines blankLines = BlankLines::Dropped);

  // The whole value of `key` in `section`, or nothing when the section, the key or its value is missing.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  // The whole value of `key` in `section`, or `defaultValue` when it is missing.
  std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue) const;

  // The value as the platform's string read gives it into a buffer of `bufferBytes`: the value, or the
  // default (with trailing blanks and a pair of quotes dropped, as a value) when it is missing, cut to
  // bufferBytes - 1 characters.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue,
                         std::size_t bufferBytes = kValueBufferBytes) const;
  // The value as the platform's integer read gives it: `defaultValue` when the key is missing or its
  // value empty; else, from its first 29 characters, an optional sign and decimal digits (or "0x" and
  // hex digits) after any control characters and spaces, wrapping at 32 bits; 0 for text without a
  // number.
  uint32_t ReadInt(std::string_view section, std::string_view key, int32_t defaultValue) const;

  // Sets `key` of `section` to `value`, each without the blanks before it (those after it are written
  // too, and dropped when the file is read again). True when the text changed: writing the value a key
  // already holds leaves the file as it was.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);

  // The file in the normal form of the writing rules.
  std::string Text() const;

  // A key line of a section as read, for a check of the file: its line number (from 1), its key and
  // its value (quotes kept; nothing for a line without '=').
  struct KeyLine {
    std::size_t line;
    std::string key;
    std::optional<std::string> value;
  };
  // The key lines of the first section named `section`, in the file's order.
  std::vector<KeyLine> KeyLinesOf(std::string_view section) const;

 private:
  struct Entry {
    std::string key;
    std::optional<std::string> value;  // as in the file: quotes kept
    std::size_t line = 0;              // where it was read; 0 for a key written since
    bool blank = false;                // an empty line, kept (BlankLines::Kept) to be written again
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };

  const Section* FindSection(std::string_view name) const;
  const Entry* FindEntry(std::string_view section, std::string_view key) const;

  std::vector<Section> sections_{Section{}};
  bool byteOrderMark_ = false;
};

// The private-profile calls on one file through the storage port, as the platform's functions make
// them: every call reads the file afresh, a missing or unreadable file reads as an empty one, and a
// write is one serialised update of the storage.
class PrivateProfile {
 public:
  PrivateProfile(ProfileStorage& storage, std::string path) : storage_(storage), path_(std::move(path)) {}

  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue,
                         std::size_t bufferBytes = ProfileFile::kValueBufferBytes) const;
  uint32_t ReadInt(std::string_view section, std::string_view key, int32_t defaultValue) const;
  // False when the file could not be written. An unchanged value is not written again.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);

  const std::string& path() const { return path_; }

 private:
  ProfileFile Read() const;

  ProfileStorage& storage_;
  std::string path_;
};

// The C library's conversions that the files' number formats name, done the same in every locale (a
// desktop shell may switch the process to one whose decimal separator is a comma).
//
// atoi: leading white space, a sign, decimal digits, 0 for text without a number; nothing when the
// number does not fit in 32 bits, where atoi itself is undefined.
std::optional<int32_t> AtoiValue(std::string_view text);
// atof: leading white space, a sign, then a decimal or "0x" hexadecimal number with its exponent,
// "inf", "infinity" or "nan"; 0 for text without a number; infinity beyond the range of a double.
double AtofValue(std::string_view text);
// "%f": every integer digit and six decimals, correctly rounded; up to kFixedTextMaxChars characters.
std::string FixedText(double value);
inline constexpr std::size_t kFixedTextMaxChars = 1 + 309 + 1 + 6;  // sign, DBL_MAX's digits, point, decimals

}  // namespace qvx
