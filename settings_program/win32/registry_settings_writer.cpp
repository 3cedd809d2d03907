#include "registry_settings_writer.h"

#include <cstring>

namespace qvx::win32 {
namespace {

// The server's view of the key, whatever this program's own bitness.
constexpr REGSAM kView = KEY_WOW64_32KEY;

std::string ErrorClause(const char* what, const char* name, LONG status) {
  std::string clause = std::string(what);
  if (name != nullptr) clause += std::string(" \"") + name + "\"";
  return clause + " failed (error " + std::to_string(status) + ")";
}

class KeyCloser {
 public:
  explicit KeyCloser(HKEY key) : key_(key) {}
  ~KeyCloser() { ::RegCloseKey(key_); }
  KeyCloser(const KeyCloser&) = delete;
  KeyCloser& operator=(const KeyCloser&) = delete;

 private:
  HKEY key_;
};

}  // namespace

LONG RegistryCalls::CreateKey(const char* subKey, REGSAM access, HKEY* key) {
  return ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key, nullptr);
}
LONG RegistryCalls::Query(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size) {
  return ::RegQueryValueExA(key, name, nullptr, type, data, size);
}
LONG RegistryCalls::Set(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) {
  return ::RegSetValueExA(key, name, 0, type, data, size);
}
LONG RegistryCalls::Delete(HKEY key, const char* name) { return ::RegDeleteValueA(key, name); }

RegistrySettingsWriter::RegistrySettingsWriter(std::string subKey, RegistryCalls* calls)
    : subKey_(std::move(subKey)), calls_(calls != nullptr ? *calls : ownCalls_) {}

LONG RegistrySettingsWriter::ReadPrevious(HKEY key, const char* name, Previous& previous) {
  // Sized first: a value of any size can be put back as it was.
  DWORD size = 0;
  LONG status = calls_.Query(key, name, &previous.type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  previous.data.assign(size, 0);
  status = calls_.Query(key, name, &previous.type, previous.data.data(), &size);
  if (status != ERROR_SUCCESS) return status;
  previous.data.resize(size);
  previous.existed = true;
  return ERROR_SUCCESS;
}

bool RegistrySettingsWriter::PutBack(HKEY key, std::span<const SettingChange> changes,
                                     const std::vector<Previous>& previous, size_t count) {
  bool all = true;
  for (size_t i = 0; i < count; ++i) {
    const char* name = changes[i].row->name;
    const Previous& was = previous[i];
    const LONG status = was.existed ? calls_.Set(key, name, was.type, was.data.data(), static_cast<DWORD>(was.data.size()))
                                    : calls_.Delete(key, name);
    if (status != ERROR_SUCCESS && !(status == ERROR_FILE_NOT_FOUND && !was.existed)) all = false;
  }
  return all;
}

SettingsWriter::Result RegistrySettingsWriter::Write(std::span<const SettingChange> changes) {
  for (const SettingChange& change : changes) {
    if (change.row->kind == SettingKind::Text && change.text.size() > static_cast<size_t>(kSettingTextMaxBytes)) {
      return {Status::Refused, std::string("\"") + change.row->name + "\" is longer than the server reads"};
    }
  }
  HKEY key = nullptr;
  const LONG opened = calls_.CreateKey(subKey_.c_str(), KEY_QUERY_VALUE | KEY_SET_VALUE | kView, &key);
  if (opened == ERROR_ACCESS_DENIED) return {Status::Refused, "writing the settings needs an administrator"};
  if (opened != ERROR_SUCCESS) return {Status::Refused, ErrorClause("opening the settings key", nullptr, opened)};
  KeyCloser closer(key);

  std::vector<Previous> previous(changes.size());
  for (size_t i = 0; i < changes.size(); ++i) {
    const LONG status = ReadPrevious(key, changes[i].row->name, previous[i]);
    if (status != ERROR_SUCCESS) return {Status::Refused, ErrorClause("reading", changes[i].row->name, status)};
  }

  for (size_t i = 0; i < changes.size(); ++i) {
    const SettingChange& change = changes[i];
    LONG status = ERROR_SUCCESS;
    if (change.row->kind == SettingKind::Text) {
      // REG_SZ with its terminator counted.
      status = calls_.Set(key, change.row->name, REG_SZ, reinterpret_cast<const BYTE*>(change.text.c_str()),
                          static_cast<DWORD>(change.text.size() + 1));
    } else {
      DWORD number = 0;
      std::memcpy(&number, &change.number, sizeof(number));
      status = calls_.Set(key, change.row->name, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    }
    if (status != ERROR_SUCCESS) {
      // The failed one too: a write that failed part way may have left something.
      const bool restored = PutBack(key, changes, previous, i + 1);
      std::string detail = ErrorClause("writing", change.row->name, status);
      if (!restored) detail += "; some values could not be put back";
      return {Status::Failed, detail};
    }
  }
  return {};
}

}  // namespace qvx::win32
