#include "calibration/calibration_store.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/profile_file.h"

namespace qvx {
namespace {

constexpr const char* kCheckPointData = "CheckPointData";
constexpr const char* kSetting = "Setting";

enum class Format {
  Integer,      // "%d" / atoi
  Scaled,       // "%f" of value x 10000 / atof / 10000: six decimals of the scaled value keep 1e-10
  Real,         // "%f" / atof
  Orientation,  // "%d" of the byte / atof truncated toward zero, low 8 bits kept
};

struct Key {
  const char* name;
  const char* defaultText;  // read when the key is missing
  Format format;
  Shared<int32_t> CalibrationData::*integer = nullptr;
  Shared<double> CalibrationData::*real = nullptr;
};

constexpr Key Integer(const char* name, const char* defaultText, Shared<int32_t> CalibrationData::*field) {
  return {name, defaultText, Format::Integer, field, nullptr};
}
constexpr Key Real(const char* name, const char* defaultText, Format format, Shared<double> CalibrationData::*field) {
  return {name, defaultText, format, nullptr, field};
}

// The keys of CheckPointData that a load assigns, in the order it reads them. The defaults are the
// file format's, not the start-up values: a missing PX reads as 1 / 10000.
constexpr std::array kLoadedKeys{
    Integer("LenX", "351", &CalibrationData::LenX),
    Integer("LenY", "223", &CalibrationData::LenY),
    Real("OffsetX", "0", Format::Scaled, &CalibrationData::OffsetX),
    Real("OffsetY", "0", Format::Scaled, &CalibrationData::OffsetY),
    Real("PX", "1", Format::Scaled, &CalibrationData::PX),
    Real("PY", "1", Format::Scaled, &CalibrationData::PY),
    Real("CheckX", "0", Format::Real, &CalibrationData::CheckX),
    Real("CheckY", "0", Format::Real, &CalibrationData::CheckY),
    Key{"NPos", "0", Format::Orientation},
    Integer("LeftX", "0", &CalibrationData::LeftX),
    Integer("RightX", "287", &CalibrationData::RightX),
    Integer("Top", "0", &CalibrationData::Top),
    Integer("Bottom", "223", &CalibrationData::Bottom),
    Integer("AD", "0", &CalibrationData::AD),
};
constexpr Key kScreenX = Integer("ScreenX", "0", &CalibrationData::ScreenX);
constexpr Key kScreenY = Integer("ScreenY", "0", &CalibrationData::ScreenY);
constexpr Key kMonitorX = Integer("MonitorX", "0", &CalibrationData::MonitorX);
constexpr Key kMonitorY = Integer("MonitorY", "0", &CalibrationData::MonitorY);

constexpr double kScale = 10000.0;

const Key& LoadedKey(std::string_view name) {
  for (const Key& key : kLoadedKeys) {
    if (key.name == name) return key;
  }
  return kLoadedKeys.front();  // unreachable: every name below is in the table
}

// A value that its field can take, or nothing: the field then keeps what it holds.
void Assign(const Key& key, std::string_view text, CalibrationData& calibration) {
  switch (key.format) {
    case Format::Integer:
      if (const std::optional<int32_t> value = AtoiValue(text)) (calibration.*key.integer).Store(*value);
      return;
    case Format::Scaled:
    case Format::Real: {
      const double value = AtofValue(text) / (key.format == Format::Scaled ? kScale : 1.0);
      if (std::isfinite(value)) (calibration.*key.real).Store(value);
      return;
    }
    case Format::Orientation: {
      // The truncation is defined only for values a 32-bit integer holds.
      constexpr double kBelowInt32 = -2147483649.0;
      constexpr double kAboveInt32 = 2147483648.0;
      const double value = AtofValue(text);
      if (!(value > kBelowInt32 && value < kAboveInt32)) return;
      calibration.NPos.Store(static_cast<uint8_t>(static_cast<int32_t>(value)));
      return;
    }
  }
}

std::string Formatted(const Key& key, const CalibrationData& calibration) {
  switch (key.format) {
    case Format::Integer:
      return std::to_string((calibration.*key.integer).Load());
    case Format::Scaled:
      return FixedText((calibration.*key.real).Load() * kScale);
    case Format::Real:
      return FixedText((calibration.*key.real).Load());
    case Format::Orientation:
      return std::to_string(unsigned{calibration.NPos.Load()});
  }
  return {};
}

struct Write {
  const char* section;
  const char* key;
  std::string value;
};

// Every key, in the order a save writes them: a new file gets CheckPointData, ending with AD, and
// then Setting.
std::vector<Write> SavedValues(const CalibrationData& calibration, const ServerSettings& settings,
                               const ProfileFile& current) {
  std::vector<Write> writes;
  const auto checkPoint = [&](const Key& key) {
    writes.push_back({kCheckPointData, key.name, Formatted(key, calibration)});
  };
  checkPoint(LoadedKey("LenX"));
  checkPoint(LoadedKey("LenY"));
  checkPoint(kScreenX);
  checkPoint(kScreenY);
  // The monitor's corner, both keys or neither: a file made on the primary at (0, 0) stays as it was.
  constexpr const char* kAbsent = "";
  bool corner = false;
  for (const Key* key : {&kMonitorX, &kMonitorY}) {
    corner = corner || (calibration.*key->integer).Load() != 0 ||
             current.ReadString(kCheckPointData, key->name, kAbsent) != kAbsent;
  }
  if (corner) {
    checkPoint(kMonitorX);
    checkPoint(kMonitorY);
  }
  for (const char* name :
       {"OffsetX", "OffsetY", "PX", "PY", "CheckX", "CheckY", "NPos", "LeftX", "RightX", "Top", "Bottom"}) {
    checkPoint(LoadedKey(name));
  }
  writes.push_back({kSetting, "ShortCutKeys", std::to_string(settings.HideMouse.Load())});
  writes.push_back({kSetting, "RightClick", std::to_string(settings.RightClickDisabled.Load())});
  checkPoint(LoadedKey("AD"));
  return writes;
}

}  // namespace

CalibrationFilePlace NoCalibrationFile() { return {}; }

CalibrationFilePlace CalibrationFileAt(std::string path) {
  if (path.empty()) return NoCalibrationFile();
  return CalibrationFilePlace{true, std::move(path), {}, {}};
}

CalibrationFilePlace CalibrationFileInDocuments(const std::optional<std::string>& documentsFolder,
                                                const PathRules& rules) {
  const CalibrationFilePlace unavailable{true, {}, {}, {}};
  if (!documentsFolder || documentsFolder->empty()) return unavailable;
  std::string folder = *documentsFolder;
  if (folder.back() != rules.separator) folder += rules.separator;
  folder += kCalibrationFolderName;
  std::string path = folder + rules.separator + kCalibrationFileName;
  if (path.size() > rules.maxLength) return unavailable;
  std::string parent = *documentsFolder;
  while (parent.size() > 1 && parent.back() == rules.separator) parent.pop_back();
  return CalibrationFilePlace{true, std::move(path), std::move(folder), std::move(parent)};
}

CalibrationStore::CalibrationStore(ProfileStorage& storage, CalibrationFilePlace place, MessageBoxPort& messages,
                                   const LanguageText& language, SavedObserver onSaved)
    : storage_(storage),
      place_(std::move(place)),
      messages_(messages),
      language_(language),
      onSaved_(std::move(onSaved)) {}

std::optional<Monitor> CalibrationStore::Load(CalibrationData& calibration, ServerSettings& settings,
                                              const std::vector<Monitor>& monitors) {
  if (!place_.used) return std::nullopt;
  ProfileStorage::FileText file;
  if (!place_.path.empty()) file = storage_.Read(place_.path);
  // An unreadable file is a file without keys.
  const ProfileFile profile(file.status == ProfileStorage::ReadStatus::Ok ? std::string_view(file.bytes)
                                                                          : std::string_view{});
  const auto text = [&profile](const char* section, const Key& key) {
    return profile.ReadString(section, key.name, key.defaultText);
  };

  // One matching side is enough: a change of only the width or only the height keeps the map.
  const std::optional<int32_t> storedX = AtoiValue(text(kCheckPointData, kScreenX));
  const std::optional<int32_t> storedY = AtoiValue(text(kCheckPointData, kScreenY));
  const int32_t monitorX = AtoiValue(text(kCheckPointData, kMonitorX)).value_or(0);
  const int32_t monitorY = AtoiValue(text(kCheckPointData, kMonitorY)).value_or(0);
  std::optional<Monitor> loaded;
  if (const std::optional<std::size_t> at = MonitorWithTopLeft(monitors, monitorX, monitorY)) {
    const Monitor& m = monitors[*at];
    if (storedX == m.width || storedY == m.height) loaded = m;
  }
  if (loaded) {
    for (const Key& key : kLoadedKeys) Assign(key, text(kCheckPointData, key), calibration);
    calibration.ScreenX = loaded->width;
    calibration.ScreenY = loaded->height;
    calibration.MonitorX = loaded->x;
    calibration.MonitorY = loaded->y;
  } else {
    messages_.ShowMessage(language_.GetLangText(lang_text::kRecalibrate));
  }

  // The hide-mouse flag is stored but never restored: it starts off at every start.
  (void)profile.ReadString(kSetting, "ShortCutKeys", "0");
  if (const std::optional<int32_t> rightClick = AtoiValue(profile.ReadString(kSetting, "RightClick", "0"))) {
    settings.RightClickDisabled = *rightClick;
  }
  return loaded;
}

bool CalibrationStore::Save(const CalibrationData& calibration, const ServerSettings& settings) {
  if (!place_.used) return false;
  if (place_.path.empty()) {
    const std::lock_guard lock(failureMutex_);
    failure_ = "there is no documents folder to keep it in";
    return false;
  }
  if (!place_.parentFolder.empty()) storage_.EnsureFolder(place_.parentFolder);
  if (!place_.folder.empty()) storage_.EnsureFolder(place_.folder);
  const bool written = storage_.Update(place_.path, [&](std::string_view current) -> std::optional<std::string> {
    // The record is read under the storage's lock: values taken before it could be older than those
    // of a save that took the lock first, and would then be written over them.
    ProfileFile file(current);
    for (const Write& write : SavedValues(calibration, settings, file)) {
      file.WriteString(write.section, write.key, write.value);
    }
    return file.Text();
  });
  {
    const std::lock_guard lock(failureMutex_);
    failure_.clear();
    if (!written) {
      const std::string why = storage_.LastFailure();
      failure_ = place_.path + ": " + (why.empty() ? std::string("the file cannot be written") : why);
    }
  }
  if (written && onSaved_) onSaved_();
  return written;
}

UiText CalibrationStore::SaveFailureMessage() const {
  std::string why;
  {
    const std::lock_guard lock(failureMutex_);
    why = failure_;
  }
  if (why.empty()) return {};
  UiText text = language_.GetLangText(lang_text::kCalibrationNotSaved);
  static constexpr std::string_view kReason = "{reason}";
  const std::size_t at = text.bytes.find(kReason);
  if (at == std::string::npos) {
    text.bytes += " " + why;
  } else {
    text.bytes.replace(at, kReason.size(), why);
  }
  return text;
}

}  // namespace qvx
