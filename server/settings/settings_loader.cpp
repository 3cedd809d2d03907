#include "settings/settings_loader.h"

#include <cstdint>
#include <optional>

#include "common/debug_log.h"
#include "platform/profile_storage.h"
#include "settings/profile_file.h"
#include "settings/setting_table.h"
#include "settings/settings_check.h"

namespace qvx {
namespace {

// A switch that cannot be read counts as on, whatever the field held before: a reload must not
// flip it back and forth.
constexpr int32_t kSwitchOn = 1;

void LoadRow(const SettingRow& row, CRegistry& key, ServerSettings& settings, InputPort& input) {
  if (row.text != nullptr) {
    key.ReadString(row.name, settings.*row.text);
    return;
  }
  Shared<int32_t>& field = settings.*row.number;
  switch (row.derivation) {
    case Derivation::None: {
      int32_t value = field;
      if (key.ReadDword(row.name, value)) field = value;
      return;
    }
    case Derivation::InvertedSwitch: {
      int32_t value = kSwitchOn;
      key.ReadDword(row.name, value);
      field = value == 0 ? 1 : 0;
      return;
    }
    case Derivation::ReadAtStartOnly: return;
    case Derivation::SetsDoubleClickTime: {
      int32_t value = field;
      if (key.ReadDword(row.name, value)) field = value;
      // The port takes the 32 bits as they are; what a negative time means is the system's business.
      input.SetDoubleClickTime(static_cast<uint32_t>(field.Load()));
      return;
    }
  }
}

std::string_view LastComponent(std::string_view subKey) {
  const std::size_t slash = subKey.rfind('\\');
  return slash == std::string_view::npos ? subKey : subKey.substr(slash + 1);
}

class ProfileSettingsSource final : public SettingsSource {
 public:
  ProfileSettingsSource(ProfileStorage& storage, SettingsFileLocator locate)
      : storage_(storage), locate_(std::move(locate)) {}

  bool Open(const char* subKey) override {
    section_ = std::string(LastComponent(subKey));
    const std::string path = locate_(section_);
    if (path.empty()) return false;
    // Only a readable regular file is the key: a missing one, a folder or a FIFO of that name is not.
    const ProfileStorage::FileText text = storage_.Read(path);
    if (text.status != ProfileStorage::ReadStatus::Ok) return false;
    file_.Load(text.bytes);
    return true;
  }

  void Close() override { file_ = ProfileFile{}; }

  std::vector<Entry> Entries() override {
    std::vector<Entry> entries;
    for (const ProfileFile::KeyLine& line : file_.KeyLinesOf(section_)) {
      // A comment is a key line of the file's reader; it is no problem of the settings.
      if (!line.key.empty() && (line.key.front() == ';' || line.key.front() == '#')) continue;
      entries.push_back({"line " + std::to_string(line.line), line.key, line.value});
    }
    return entries;
  }

  bool ReadDword(const char* name, int32_t& out) override {
    const std::optional<std::string> text = file_.Find(section_, name);
    if (!text) return false;
    const std::optional<int32_t> value = ParseDword(*text);
    if (!value) return false;
    out = *value;
    return true;
  }

  bool ReadString(const char* name, std::string& out) override {
    std::optional<std::string> text = file_.Find(section_, name);
    if (!text || text->size() > kSettingsStringBytes) return false;
    out = std::move(*text);
    return true;
  }

 private:
  ProfileStorage& storage_;
  SettingsFileLocator locate_;
  std::string section_;
  ProfileFile file_;
};

}  // namespace

int LoadSettings(ServerSettings& settings, SettingsSource& source, InputPort& input) {
  CRegistry key(source);
  if (!key.Open(kSettingsSubKey)) return 0;
  for (const SettingRow& row : SettingRows()) LoadRow(row, key, settings, input);
  key.Close();
  // Each load says once what it could not take as the form has it; checked only while the log is on.
  if (debug_log::g_sink.load(std::memory_order_relaxed) != nullptr) {
    for (const std::string& problem : CheckSettings(source)) QVX_DEBUG_LOG("settings: %s", problem.c_str());
  }
  return 1;
}

std::unique_ptr<SettingsSource> MakeProfileSettingsSource(ProfileStorage& storage, SettingsFileLocator locate) {
  return std::make_unique<ProfileSettingsSource>(storage, std::move(locate));
}

std::unique_ptr<SettingsSource> MakeSettingsSourceFromFile(ProfileStorage& storage, std::string path) {
  return MakeProfileSettingsSource(storage, [path = std::move(path)](std::string_view) { return path; });
}

}  // namespace qvx
