// ProfileFile: a private-profile (INI) file held in memory and read one key at a time, as the
// platform's profile functions read it. It does no I/O: the caller hands it the file's bytes.
//
// Reading rules: lines end at LF, CR or CRLF; white space around a line, a section name, a key and a
// value is dropped; "[name]" starts a section (the last ']' closes the name, text after it is ignored),
// and a line before any section belongs to the section named ""; a key line is "key=value" (a line
// without '=' is a key without a value, which reads as missing); names match without regard to
// (ASCII) case; only the first section of a name is searched, and in it the first line of a key
// wins; a value in a matching pair of quotes (' or ") loses them; a value ends at a NUL byte. A UTF-8
// byte-order mark at the start is skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvx {

class ProfileFile {
 public:
  ProfileFile() = default;
  explicit ProfileFile(std::string_view text) { Load(text); }

  // Replaces what is held with the sections and keys of `text`.
  void Load(std::string_view text);

  // The value of `key` in `section`, or nothing when the section, the key or its value is missing.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  // The value of `key` in `section`, or `defaultValue` when it is missing.
  std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue) const;

 private:
  struct Entry {
    std::string key;
    std::optional<std::string> value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  std::vector<Section> sections_;
};

}  // namespace qvx
