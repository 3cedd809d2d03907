#include "settings/language_pack.h"

#include <string_view>
#include <utility>

#include "common/language_ids.h"
#include "settings/profile_file.h"

namespace qvx {
namespace {

constexpr const char* kExtension = ".lng";
constexpr std::size_t kExtensionLength = 4;
constexpr const char* kLanguageSection = "Language";
constexpr const char* kLanguageKey = "Language";
constexpr const char* kTextSection = "Text";
constexpr const char* kConfigSection = "Main";
constexpr const char* kConfigKey = "Language";
// The platform's callers read a text and a menu label into a buffer of this size.
constexpr std::size_t kTextBufferBytes = 1024;

constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

uint16_t Low16(uint32_t value) { return static_cast<uint16_t>(value & 0xFFFFu); }

void AppendUtf8(std::string& out, uint32_t c) {
  const auto byte = [&out](uint32_t b) { out += static_cast<char>(static_cast<unsigned char>(b)); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

// The platform's profile functions read such a file as UTF-16; an unpaired surrogate becomes U+FFFD
// and an odd last byte is dropped.
std::string Utf8FromUtf16(std::string_view bytes, bool bigEndian) {
  constexpr uint32_t kReplacement = 0xFFFD;
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t i) -> uint32_t {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    return bigEndian ? (uint32_t{first} << 8) | second : (uint32_t{second} << 8) | first;
  };
  const auto isHigh = [](uint32_t u) { return u >= 0xD800 && u < 0xDC00; };
  const auto isLow = [](uint32_t u) { return u >= 0xDC00 && u < 0xE000; };
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < units; ++i) {
    uint32_t c = unit(i);
    if (isHigh(c) && i + 1 < units && isLow(unit(i + 1))) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (isHigh(c) || isLow(c)) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// A UTF-8 text cut by the buffer may end inside a character: that part of it goes.
void DropCutCharacter(std::string& text) {
  std::size_t start = text.size();
  std::size_t continuation = 0;
  while (start > 0 && continuation < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
    --start;
    ++continuation;
  }
  if (start == 0) return;
  const auto lead = static_cast<unsigned char>(text[start - 1]);
  const std::size_t needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (continuation < needed) text.resize(start - 1);
}

}  // namespace

struct LanguagePack::LanguageFile {
  ProfileFile profile;
  uint32_t codePage = 0;

  uint16_t LanguageId() const { return Low16(profile.ReadInt(kLanguageSection, kLanguageKey, 0)); }

  // The value as the platform's read into the caller's buffer gives it; empty when it is missing.
  std::string Text(std::string_view section, std::string_view key) const {
    std::string text = profile.ReadString(section, key, "", kTextBufferBytes);
    if (codePage == UiText::kUtf8 && text.size() == kTextBufferBytes - 1) DropCutCharacter(text);
    return text;
  }
};

LanguagePack::LanguagePack(ProfileStorage& storage, ProgramFolder& folder, LanguagePlaces places)
    : storage_(storage), folder_(folder), places_(std::move(places)) {}

LanguagePack::LanguageFile LanguagePack::Load(const std::string& path) const {
  LanguageFile file;
  const ProfileStorage::FileText read = storage_.Read(path);
  const std::string_view bytes =
      read.status == ProfileStorage::ReadStatus::Ok ? std::string_view(read.bytes) : std::string_view{};
  const std::string_view mark = bytes.substr(0, 2);
  if (mark == kUtf16LittleEndianMark || mark == kUtf16BigEndianMark) {
    file.profile.Load(Utf8FromUtf16(bytes.substr(2), mark == kUtf16BigEndianMark));
    file.codePage = UiText::kUtf8;
    return file;
  }
  // The reader skips a UTF-8 mark, and what follows it is UTF-8, whatever the language.
  file.profile.Load(bytes);
  file.codePage = bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark ? UiText::kUtf8
                                                                  : CodePageForLanguage(file.LanguageId());
  return file;
}

void LanguagePack::ForEachLanguageFile(const std::function<bool(const Found&)>& visit) const {
  if (places_.programFolder.empty()) return;
  const std::string prefix = places_.programFolder + places_.separator;
  // The search pattern, prefix + "*" + extension, is a built path too.
  if (prefix.size() + 1 + kExtensionLength > places_.maxPathLength) return;
  for (std::string& name : folder_.FindFiles(places_.programFolder, kExtension)) {
    if (name.size() < kExtensionLength) continue;
    std::string path = prefix + name;
    if (path.size() > places_.maxPathLength) continue;
    const uint16_t languageId = Load(path).LanguageId();
    if (languageId == 0) continue;
    if (!visit(Found{std::move(name), std::move(path), languageId})) return;
  }
}

uint16_t LanguagePack::StoredLanguageId(uint16_t defaultId) const {
  if (!places_.configFolder.empty()) storage_.EnsureFolder(places_.configFolder);
  if (places_.configFile.empty()) return defaultId;
  return Low16(PrivateProfile(storage_, places_.configFile).ReadInt(kConfigSection, kConfigKey, defaultId));
}

void LanguagePack::StoreLanguageId(uint16_t languageId) {
  if (!places_.configFolder.empty()) storage_.EnsureFolder(places_.configFolder);
  if (places_.configFile.empty()) return;
  PrivateProfile(storage_, places_.configFile).WriteString(kConfigSection, kConfigKey, std::to_string(languageId));
}

void LanguagePack::SetCurrentLanguageFile(std::string path) {
  std::lock_guard lock(currentMutex_);
  currentLanguageFile_ = std::move(path);
}

std::string LanguagePack::CurrentLanguageFile() const {
  std::lock_guard lock(currentMutex_);
  return currentLanguageFile_;
}

void LanguagePack::SelectStartupLanguage(uint16_t userDefaultLanguageId) {
  const uint16_t wanted = StoredLanguageId(userDefaultLanguageId);
  if (wanted == 0) return;
  ForEachLanguageFile([&](const Found& file) {
    if (file.languageId != wanted) return true;
    SetCurrentLanguageFile(file.path);
    ApplyLanguageId(wanted);
    return false;
  });
}

uint32_t LanguagePack::BuildLanguageMenu(Menu& languageSubmenu) {
  const uint16_t wanted = StoredLanguageId(0);
  uint32_t selected = SelectedLanguageId();
  bool matched = false;
  ForEachLanguageFile([&](const Found& file) {
    uint32_t last = LastLanguageId();
    if (last == kBuiltInItemId) languageSubmenu.push_back(MenuItem::Separator());
    if (last == kLastItemId) return false;
    ++last;
    lastLanguageId_.store(last, std::memory_order_relaxed);
    languageSubmenu.push_back(MenuItem::Command(
        last, UiText(file.name.substr(0, file.name.size() - kExtensionLength), UiText::kSystemCodePage)));
    itemPaths_.push_back(file.path);
    // With two files of one language, the first is the one the start-up chose.
    if (file.languageId == wanted && !matched) {
      selected = last;
      matched = true;
    }
    return true;
  });
  selectedLanguageId_.store(selected, std::memory_order_relaxed);
  CheckRadioItem(languageSubmenu, kBuiltInItemId, LastLanguageId(), selected);
  return selected;
}

void LanguagePack::ApplyLanguage(Menu& wholeMenu, uint32_t id) {
  const uint32_t last = LastLanguageId();
  uint32_t selected = kBuiltInItemId;
  uint16_t stored = 0;
  if (id > kBuiltInItemId && id <= last && id - kBuiltInItemId - 1 < itemPaths_.size()) {
    selected = id;
    const std::string& path = itemPaths_[id - kBuiltInItemId - 1];
    SetCurrentLanguageFile(path);
    stored = Load(path).LanguageId();
  } else {
    SetCurrentLanguageFile({});
  }
  selectedLanguageId_.store(selected, std::memory_order_relaxed);
  CheckRadioItem(wholeMenu, kBuiltInItemId, last, selected);
  StoreLanguageId(stored);
}

void LanguagePack::ApplyLanguageId(uint32_t languageId) { StoreLanguageId(Low16(languageId)); }

namespace {

// Popups by their position in the parent, walked in step with the menu shown; commands by id.
void RestoreTexts(const Menu& builtIn, Menu* shownLevel, Menu& shown) {
  for (std::size_t p = 0; p < builtIn.size(); ++p) {
    const MenuItem& item = builtIn[p];
    switch (item.kind) {
      case MenuItem::Kind::Separator:
        break;
      case MenuItem::Kind::Command:
        if (MenuItem* target = FindCommand(shown, item.id)) target->text = item.text;
        break;
      case MenuItem::Kind::Popup: {
        Menu* next = nullptr;
        if (shownLevel != nullptr && p < shownLevel->size() && (*shownLevel)[p].kind == MenuItem::Kind::Popup) {
          (*shownLevel)[p].text = item.text;
          next = &(*shownLevel)[p].submenu;
        }
        RestoreTexts(item.submenu, next, shown);
        break;
      }
    }
  }
}

}  // namespace

void LanguagePack::TranslateMenu(Menu& menu, const Menu& builtIn, uint32_t menuName) {
  const std::string path = CurrentLanguageFile();
  if (path.empty()) {
    RestoreTexts(builtIn, &menu, menu);
    return;
  }
  const LanguageFile file = Load(path);
  const std::string section = std::to_string(menuName);
  const auto relabel = [&](auto& self, Menu& level, const std::string& prefix) -> void {
    for (std::size_t p = 0; p < level.size(); ++p) {
      MenuItem& item = level[p];
      // The platform's separators, and commands without an id, have the id 0: skipped with all below.
      const bool popup = item.kind == MenuItem::Kind::Popup;
      if (item.kind == MenuItem::Kind::Separator || (!popup && item.id == 0)) continue;
      const std::string key = popup ? prefix + "|" + std::to_string(p) : std::to_string(item.id);
      std::string text = file.Text(section, key);
      if (!text.empty()) item.text = UiText(std::move(text), file.codePage);
      if (popup) self(self, item.submenu, key);
    }
  };
  relabel(relabel, menu, "");
}

UiText LanguagePack::GetLangText(const char* key, const char* defaultText) const {
  const UiText builtIn(defaultText != nullptr ? defaultText : "");
  const std::string path = CurrentLanguageFile();
  if (path.empty() || key == nullptr) return builtIn;
  const LanguageFile file = Load(path);
  std::string text = file.Text(kTextSection, key);
  if (text.empty()) return builtIn;
  return UiText(std::move(text), file.codePage);
}

}  // namespace qvx
