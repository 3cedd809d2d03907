// Language packs: the ".lng" files beside the program that translate the texts fetched by key and
// relabel the tray menu, the Language submenu that lists them, and the choice kept in qvx.cfg
// (section "Main", key "Language", the language identifier; 0 is the built-in texts).
//
// A language file is a private-profile file: [Language] Language=<identifier> (a file without one, or
// with 0 in its low 16 bits, is no language), [Text] "0" to "10" = the texts by key, ["128"] a command
// id or a popup's position path ("|0", "|0|0") = the menu item's text. Its texts are in the ANSI code
// page of its language, or UTF-16 with a byte-order mark, which is read as UTF-8.
//
// Each language item remembers the file it was built from: the item's text can be relabelled by a
// file, so a path is never made from it. A built path longer than the platform takes is not used, as
// if the file were missing.
//
// The choice is made on the UI thread; GetLangText may be called from any thread (the worker fetches
// the tray tips) and returns its own string.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/menu_model.h"
#include "common/ui_text.h"
#include "platform/profile_storage.h"
#include "platform/program_folder.h"
#include "settings/language_text.h"

namespace qvx {

struct LanguagePlaces {
  std::string programFolder;        // the executable's folder, no trailing separator; empty: unknown
  char separator = '\\';            // of the paths built from programFolder
  std::size_t maxPathLength = 259;  // a built path longer than this is not used
  std::string configFile;           // qvx.cfg; empty: none (reads as missing, writes dropped)
  std::string configFolder;         // created (one level) before qvx.cfg is read or written; empty: none
};

class LanguagePack final : public LanguageText {
 public:
  static constexpr uint32_t kBuiltInItemId = 32775;  // "默认"
  static constexpr uint32_t kLastItemId = 32824;

  LanguagePack(ProfileStorage& storage, ProgramFolder& folder, LanguagePlaces places);

  // Before the dialog exists: the stored language, else the user's, when a file holds it.
  void SelectStartupLanguage(uint16_t userDefaultLanguageId);
  // Fills the Language submenu (which holds "默认" already); returns SelectedLanguageId.
  uint32_t BuildLanguageMenu(Menu& languageSubmenu);
  // The language command `id` chosen in `wholeMenu` (the whole tray menu): the file of that item, or
  // the built-in texts for "默认" and ids that name no item; the check mark and the stored identifier
  // follow.
  void ApplyLanguage(Menu& wholeMenu, uint32_t id);
  // Stores the identifier; CurrentLanguageFile stays as the caller left it.
  void ApplyLanguageId(uint32_t languageId);
  // Relabels from the active file, or restores every item's text from `builtIn` (the program's own
  // definition of that menu) when no file is active. menuName 128 names the section "128".
  void TranslateMenu(Menu& menu, const Menu& builtIn, uint32_t menuName);

  using LanguageText::GetLangText;
  UiText GetLangText(const char* key, const char* defaultText) const override;

  uint32_t SelectedLanguageId() const { return selectedLanguageId_.load(std::memory_order_relaxed); }
  uint32_t LastLanguageId() const { return lastLanguageId_.load(std::memory_order_relaxed); }
  std::string CurrentLanguageFile() const;

 private:
  struct LanguageFile;
  struct Found {
    std::string name;
    std::string path;
    uint16_t languageId;
  };

  LanguageFile Load(const std::string& path) const;
  // Calls `visit` with each file beside the program that holds a language, in enumeration order,
  // until it returns false.
  void ForEachLanguageFile(const std::function<bool(const Found&)>& visit) const;
  uint16_t StoredLanguageId(uint16_t defaultId) const;
  void StoreLanguageId(uint16_t languageId);
  void SetCurrentLanguageFile(std::string path);

  ProfileStorage& storage_;
  ProgramFolder& folder_;
  const LanguagePlaces places_;

  std::atomic<uint32_t> lastLanguageId_{kBuiltInItemId};
  std::atomic<uint32_t> selectedLanguageId_{kBuiltInItemId};
  std::vector<std::string> itemPaths_;  // of the items kBuiltInItemId + 1 on; UI thread only

  mutable std::mutex currentMutex_;
  std::string currentLanguageFile_;  // empty: the built-in texts
};

}  // namespace qvx
