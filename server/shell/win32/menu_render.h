// The core's menu model drawn as a Win32 popup menu: the same items, ids, texts, check and radio
// marks and greyed states, built afresh each time the menu opens.
#pragma once

#include "common/menu_model.h"
#include "platform/win32/win32_text.h"

namespace qvx::win32 {

// A popup menu of `items`, owned by the caller (DestroyMenu); null when it cannot be made.
HMENU BuildPopupMenu(const Menu& items);

}  // namespace qvx::win32
