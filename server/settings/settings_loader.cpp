#include "settings/settings_loader.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "settings/profile_file.h"

namespace qvx {
namespace {

// What loading does with a value beyond storing it.
enum class Derivation {
  None,
  InvertedSwitch,       // the value is on/off, the field off/on
  SetsDoubleClickTime,  // the field goes to the system's double-click time once read
};

struct SettingRow {
  const char* name;
  std::string ServerSettings::*text;
  Shared<int32_t> ServerSettings::*number;
  Derivation derivation;
};

constexpr SettingRow Text(const char* name, std::string ServerSettings::*field) {
  return {name, field, nullptr, Derivation::None};
}
constexpr SettingRow Number(const char* name, Shared<int32_t> ServerSettings::*field,
                            Derivation derivation = Derivation::None) {
  return {name, nullptr, field, derivation};
}

// The order of the reads is the order in which the settings take effect.
constexpr std::array kSettingRows{
    Text("BoardModel", &ServerSettings::BoardModel),
    Text("BoardSize", &ServerSettings::BoardSize),
    Text("Board_SN_NO", &ServerSettings::Board_SN_NO),
    Number("TouchMode", &ServerSettings::TouchMode),
    Number("StartWhiteboard", &ServerSettings::StartWhiteboard),
    Number("HideMouse", &ServerSettings::HideMouse),
    Number("RightClick", &ServerSettings::RightClickDisabled, Derivation::InvertedSwitch),
    Number("DoubleClick", &ServerSettings::DoubleClick),
    Number("TouchDelay", &ServerSettings::TouchDelay),
    Number("DragDelay", &ServerSettings::DragDelay),
    Number("FalseTouch", &ServerSettings::FalseTouch),
    Number("RightClick_Delayvalue", &ServerSettings::RightClick_Delayvalue),
    Number("RightClick_Areavalue", &ServerSettings::RightClick_Areavalue),
    Number("DoubleClick_Speedvalue", &ServerSettings::DoubleClick_Speedvalue, Derivation::SetsDoubleClickTime),
    Number("DoubleClick_Areavalue", &ServerSettings::DoubleClick_Areavalue),
    Number("TouchDelay_Delayvalue", &ServerSettings::TouchDelay_Delayvalue),
    Number("TouchDelay_Areavalue", &ServerSettings::TouchDelay_Areavalue),
    Number("DragDelay_Delayvalue", &ServerSettings::DragDelay_Delayvalue),
    Number("EnterCount", &ServerSettings::EnterCount),
    Number("LeaveCount", &ServerSettings::LeaveCount),
    Number("ZoomSize", &ServerSettings::ZoomSize),
    Number("EraserSize", &ServerSettings::EraserSize),
    Number("FreeMoveSize", &ServerSettings::FreeMoveSize),
    Text("DevicePath", &ServerSettings::DevicePath),
};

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
    case Derivation::SetsDoubleClickTime: {
      int32_t value = field;
      if (key.ReadDword(row.name, value)) field = value;
      // The port takes the 32 bits as they are; what a negative time means is the system's business.
      input.SetDoubleClickTime(static_cast<uint32_t>(field.Load()));
      return;
    }
  }
}

// The text of the file at `path`, or nothing when it is not a readable regular file.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char chunk[4096];
  while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) text.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return std::nullopt;
  return text;
}

std::string_view LastComponent(std::string_view subKey) {
  const std::size_t slash = subKey.rfind('\\');
  return slash == std::string_view::npos ? subKey : subKey.substr(slash + 1);
}

class ProfileSettingsSource final : public SettingsSource {
 public:
  explicit ProfileSettingsSource(SettingsFileLocator locate) : locate_(std::move(locate)) {}

  bool Open(const char* subKey) override {
    section_ = std::string(LastComponent(subKey));
    const std::string path = locate_(section_);
    if (path.empty()) return false;
    std::optional<std::string> text = ReadWholeFile(path);
    if (!text) return false;
    file_.Load(*text);
    return true;
  }

  void Close() override { file_ = ProfileFile{}; }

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
  SettingsFileLocator locate_;
  std::string section_;
  ProfileFile file_;
};

}  // namespace

int LoadSettings(ServerSettings& settings, SettingsSource& source, InputPort& input) {
  CRegistry key(source);
  if (!key.Open(kSettingsSubKey)) return 0;
  for (const SettingRow& row : kSettingRows) LoadRow(row, key, settings, input);
  return 1;
}

std::unique_ptr<SettingsSource> MakeProfileSettingsSource(SettingsFileLocator locate) {
  return std::make_unique<ProfileSettingsSource>(std::move(locate));
}

std::unique_ptr<SettingsSource> MakeSettingsSourceFromFile(std::string path) {
  return MakeProfileSettingsSource([path = std::move(path)](std::string_view) { return path; });
}

}  // namespace qvx
