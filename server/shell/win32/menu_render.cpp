#include "shell/win32/menu_render.h"

namespace qvx::win32 {
namespace {

bool AppendText(HMENU menu, UINT flags, UINT_PTR id, const UiText& text) {
  return CallWithText(
             text, [&](const char* ansi, int) { return ::AppendMenuA(menu, flags | MF_STRING, id, ansi); },
             [&](const wchar_t* wide, int) { return ::AppendMenuW(menu, flags | MF_STRING, id, wide); }) != FALSE;
}

bool Fill(HMENU menu, const Menu& items) {
  for (const MenuItem& item : items) {
    switch (item.kind) {
      case MenuItem::Kind::Separator:
        if (!::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr)) return false;
        break;
      case MenuItem::Kind::Popup: {
        HMENU sub = ::CreatePopupMenu();
        if (sub == nullptr) return false;
        if (!Fill(sub, item.submenu) ||
            !AppendText(menu, MF_POPUP | (item.greyed ? MF_GRAYED : 0u), reinterpret_cast<UINT_PTR>(sub), item.text)) {
          ::DestroyMenu(sub);
          return false;
        }
        break;
      }
      case MenuItem::Kind::Command: {
        const UINT flags = (item.checked ? MF_CHECKED : 0u) | (item.greyed ? MF_GRAYED : 0u);
        if (!AppendText(menu, flags, item.id, item.text)) return false;
        if (item.radio) {
          MENUITEMINFOW info{};
          info.cbSize = sizeof(info);
          info.fMask = MIIM_FTYPE;
          ::GetMenuItemInfoW(menu, item.id, FALSE, &info);
          info.fType |= MFT_RADIOCHECK;
          ::SetMenuItemInfoW(menu, item.id, FALSE, &info);
        }
        break;
      }
    }
  }
  return true;
}

}  // namespace

HMENU BuildPopupMenu(const Menu& items) {
  HMENU menu = ::CreatePopupMenu();
  if (menu != nullptr && !Fill(menu, items)) {
    ::DestroyMenu(menu);
    return nullptr;
  }
  return menu;
}

}  // namespace qvx::win32
