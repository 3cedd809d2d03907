// The settings key the settings program writes and the server only reads. On Windows it is the
// registry key under HKEY_LOCAL_MACHINE; on Linux, and for tools given a settings file, an INI file
// stands for the key. LoadSettings reaches it through CRegistry, which closes what it opened.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace qvx {

inline constexpr const char* kSettingsSubKey = "Software\\QVX_Server";
// A string value is read into a buffer of this size; a longer value is not read at all.
inline constexpr std::size_t kSettingsStringBytes = 200;

// A DWORD written as text, as a file or a tool that stands for the key holds it: decimal digits with
// at most one sign before them ("+7", "-7") and nothing else (no blanks, no "0x", no second sign),
// whose value fits in 32 bits signed or unsigned, as the settings program may write it (4294967295
// is the same four bytes as -1). Anything else is not a DWORD.
inline std::optional<int32_t> ParseDword(std::string_view text) {
  // from_chars takes a minus but no plus; after a plus, a minus must not be taken as the sign.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-') return std::nullopt;
  }
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

class SettingsSource {
 public:
  virtual ~SettingsSource() = default;
  // Opens the key for reading; false when it is missing or refused. Called only when nothing is held.
  virtual bool Open(const char* subKey) = 0;
  // Releases what Open acquired. Called only after a successful Open.
  virtual void Close() = 0;
  // A value of exactly 4 bytes, whatever its type, as a signed 32-bit number. False, with `out`
  // unchanged, when the value is missing, unreadable or of another size.
  virtual bool ReadDword(const char* name, int32_t& out) = 0;
  // A value of at most kSettingsStringBytes bytes, as its text up to the first NUL. False, with `out`
  // unchanged, when the value is missing, unreadable or longer.
  virtual bool ReadString(const char* name, std::string& out) = 0;

  // One line or value of the open key as it is written there, for the settings check.
  struct Entry {
    std::string where;  // "line 4" of a file, "value TouchMode" of the registry
    std::string name;   // empty for a line without a name
    std::optional<std::string> text;  // the value as written; nothing for a line without '='
  };
  // Every line or value of the open key, in order; a source that cannot list them gives none.
  virtual std::vector<Entry> Entries() { return {}; }
};

// The key as LoadSettings uses it: bound to one source, open at most once at a time, closed when it
// goes out of scope, and leaving the caller's variable alone whenever a read fails.
class CRegistry {
 public:
  explicit CRegistry(SettingsSource& source) : source_(source) {}
  ~CRegistry() { Close(); }
  CRegistry(const CRegistry&) = delete;
  CRegistry& operator=(const CRegistry&) = delete;

  bool Open(const char* subKey) {
    Close();
    open_ = source_.Open(subKey);
    return open_;
  }
  void Close() {
    if (open_) source_.Close();
    open_ = false;
  }
  bool ReadDword(const char* name, int32_t& out) {
    int32_t value = out;
    if (!open_ || !source_.ReadDword(name, value)) return false;
    out = value;
    return true;
  }
  bool ReadString(const char* name, std::string& out) {
    std::string value;
    if (!open_ || !source_.ReadString(name, value)) return false;
    out = std::move(value);
    return true;
  }

 private:
  SettingsSource& source_;
  bool open_ = false;
};

// The settings key of the platform this program was built for.
std::unique_ptr<SettingsSource> MakeSystemSettingsSource();

class ProfileStorage;

// The INI file at `path`, read through `storage`, stands for the key (a tool's or a test's --settings
// FILE). A missing file, or one that is not a readable regular file, is a missing key.
std::unique_ptr<SettingsSource> MakeSettingsSourceFromFile(ProfileStorage& storage, std::string path);

// An INI file stands for the key; the last component of the sub-key ("QVX_Server") names its section.
// `locate` is asked at every Open for the file's path, given that last component, and the file is read
// afresh through `storage`, so a reload sees the file as it is now. An empty path means there is no key.
using SettingsFileLocator = std::function<std::string(std::string_view keyName)>;
std::unique_ptr<SettingsSource> MakeProfileSettingsSource(ProfileStorage& storage, SettingsFileLocator locate);

}  // namespace qvx
