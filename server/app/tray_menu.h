// Menu 128 as the program defines it: one top-level popup, "QVX Server", whose items are the tray
// popup, with the Language submenu first. Language files relabel it; the built-in texts come back
// from this definition.
#pragma once

#include <cstdint>

#include "common/menu_model.h"
#include "common/resource_ids.h"

namespace qvx {

namespace command_id {
inline constexpr uint32_t kSetting = IDM_SETTING;
inline constexpr uint32_t kRightClick = IDM_RIGHT_CLICK;  // "Disable Right_Click"
inline constexpr uint32_t kHideMouse = IDM_HIDE_MOUSE;    // no item: only other programs send it
inline constexpr uint32_t kAbout = IDM_ABOUT;
inline constexpr uint32_t kAutoRun = IDM_AUTORUN;
inline constexpr uint32_t kCalibrate = IDM_CALIBRATE;
inline constexpr uint32_t kExit = IDM_EXIT;
inline constexpr uint32_t kBuiltInLanguage = IDM_BUILTIN_LANGUAGE;  // "默认"; language files follow
inline constexpr uint32_t kLastLanguage = IDM_LAST_LANGUAGE;

inline constexpr bool IsLanguage(uint32_t id) { return id >= kBuiltInLanguage && id <= kLastLanguage; }
}  // namespace command_id

// The whole menu 128.
Menu BuiltInTrayMenu();

// The tray popup inside the whole menu (its first item's submenu), and the Language submenu inside
// the popup (its first item's submenu).
Menu& TrayPopup(Menu& wholeMenu);
const Menu& TrayPopup(const Menu& wholeMenu);
Menu& LanguageSubmenu(Menu& wholeMenu);

}  // namespace qvx
