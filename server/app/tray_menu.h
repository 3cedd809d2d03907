// Menu 128 as the program defines it: one top-level popup, "QVX Server", whose items are the tray
// popup, with the Language submenu first. Language files relabel it; the built-in texts come back
// from this definition.
#pragma once

#include <cstdint>

#include "common/menu_model.h"

namespace qvx {

namespace command_id {
inline constexpr uint32_t kSetting = 32768;
inline constexpr uint32_t kRightClick = 32769;  // "Disable Right_Click"
inline constexpr uint32_t kHideMouse = 32770;   // no item: only other programs send it
inline constexpr uint32_t kAbout = 32771;
inline constexpr uint32_t kAutoRun = 32772;
inline constexpr uint32_t kCalibrate = 32773;
inline constexpr uint32_t kExit = 32774;
inline constexpr uint32_t kBuiltInLanguage = 32775;  // "默认"; language files follow up to 32824
inline constexpr uint32_t kLastLanguage = 32824;

inline constexpr bool IsLanguage(uint32_t id) { return id >= kBuiltInLanguage && id <= kLastLanguage; }
}  // namespace command_id

inline constexpr uint32_t kTrayMenuResourceId = 128;

// The whole menu 128.
Menu BuiltInTrayMenu();

// The tray popup inside the whole menu (its first item's submenu), and the Language submenu inside
// the popup (its first item's submenu).
Menu& TrayPopup(Menu& wholeMenu);
const Menu& TrayPopup(const Menu& wholeMenu);
Menu& LanguageSubmenu(Menu& wholeMenu);

}  // namespace qvx
