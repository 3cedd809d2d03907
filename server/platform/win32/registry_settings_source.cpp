// The settings key on Windows: HKEY_LOCAL_MACHINE\Software\QVX_Server, opened for reading only. A
// standard user may read the key but not write it, and the server has nothing to write there. The
// settings program is a 32-bit program and writes the key into the 32-bit view of the registry, so
// every build of the server reads that view.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/settings_source.h"

namespace qvx {
namespace {

class RegistrySettingsSource final : public SettingsSource {
 public:
  ~RegistrySettingsSource() override { Close(); }

  bool Open(const char* subKey) override {
    Close();
    HKEY key = nullptr;
    const LONG status = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ | KEY_WOW64_32KEY, &key);
    if (status != ERROR_SUCCESS) {
      win32::TraceFailure("RegOpenKeyExA", static_cast<DWORD>(status));
      return false;
    }
    key_ = key;
    return true;
  }

  void Close() override {
    if (key_ != nullptr) ::RegCloseKey(key_);
    key_ = nullptr;
  }

  bool ReadDword(const char* name, int32_t& out) override {
    BYTE data[sizeof(int32_t)]{};
    DWORD size = sizeof(data);
    if (!Query(name, data, size) || size != sizeof(data)) return false;
    std::memcpy(&out, data, sizeof(data));
    return true;
  }

  bool ReadString(const char* name, std::string& out) override {
    // A value that fills the buffer has no room for a terminator, so the size returned bounds the text.
    char data[kSettingsStringBytes]{};
    DWORD size = sizeof(data);
    if (!Query(name, reinterpret_cast<BYTE*>(data), size)) return false;
    out.assign(data, ::strnlen(data, size));
    return true;
  }

  std::vector<Entry> Entries() override {
    std::vector<Entry> entries;
    if (key_ == nullptr) return entries;
    for (DWORD index = 0;; ++index) {
      char name[256];
      DWORD nameSize = sizeof(name);
      DWORD type = 0;
      BYTE data[kSettingsStringBytes + 1]{};
      DWORD size = sizeof(data);
      const LONG status = ::RegEnumValueA(key_, index, name, &nameSize, nullptr, &type, data, &size);
      if (status == ERROR_NO_MORE_ITEMS) break;
      if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) break;
      Entry entry{std::string("value ") + name, name, std::nullopt};
      if (status == ERROR_SUCCESS && size == sizeof(int32_t) && type != REG_SZ) {
        int32_t value = 0;
        std::memcpy(&value, data, sizeof(value));
        entry.text = std::to_string(value);
      } else if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        entry.text = std::string(reinterpret_cast<const char*>(data), ::strnlen(reinterpret_cast<const char*>(data), size));
      } else {
        entry.text = "(" + std::to_string(size) + " bytes of type " + std::to_string(type) + ")";
      }
      entries.push_back(std::move(entry));
    }
    return entries;
  }

 private:
  // Any type is taken; a value larger than `size` fails with ERROR_MORE_DATA and fills nothing we use.
  bool Query(const char* name, BYTE* data, DWORD& size) {
    if (key_ == nullptr) return false;
    const LONG status = ::RegQueryValueExA(key_, name, nullptr, nullptr, data, &size);
    if (status == ERROR_SUCCESS) return true;
    if (status != ERROR_FILE_NOT_FOUND) win32::TraceFailure("RegQueryValueExA", static_cast<DWORD>(status));
    return false;
  }

  HKEY key_ = nullptr;
};

}  // namespace

std::unique_ptr<SettingsSource> MakeSystemSettingsSource() { return std::make_unique<RegistrySettingsSource>(); }

}  // namespace qvx
