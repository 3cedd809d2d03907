// A menu as data: the tree of items with their ids, texts and marks that the core builds, changes and
// relabels, and that each shell renders as it is. The operations are the platform's menu calls the
// program makes, with their meaning kept: "by command" finds an item anywhere in the tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/ui_text.h"

namespace qvx {

struct MenuItem {
  enum class Kind : uint8_t { Command, Popup, Separator };

  static MenuItem Command(uint32_t id, UiText text) { return {Kind::Command, id, std::move(text), {}}; }
  static MenuItem Popup(UiText text, std::vector<MenuItem> items) {
    return {Kind::Popup, 0, std::move(text), std::move(items)};
  }
  static MenuItem Separator() { return {Kind::Separator, 0, {}, {}}; }

  Kind kind = Kind::Command;
  uint32_t id = 0;  // a command's id; 0 for a popup or a separator
  UiText text;
  std::vector<MenuItem> submenu;  // a popup's items
  bool checked = false;
  bool radio = false;  // the check is drawn as a radio mark
  bool greyed = false;

  bool operator==(const MenuItem&) const = default;
};

using Menu = std::vector<MenuItem>;

// The first command item with `id`, depth first; null when there is none.
MenuItem* FindCommand(Menu& menu, uint32_t id);
const MenuItem* FindCommand(const Menu& menu, uint32_t id);
// The menu (the whole one or a submenu) that directly holds the command `id`; null when none does.
Menu* FindMenuHolding(Menu& menu, uint32_t id);

// False when no item has the id.
bool SetChecked(Menu& menu, uint32_t id, bool checked);
bool SetGreyed(Menu& menu, uint32_t id, bool greyed);
bool IsChecked(const Menu& menu, uint32_t id);

// In the menu that holds `check`, the command items with ids first..last lose their check and radio
// mark, and `check` gets both. False, and nothing changed, when `check` is not in the tree.
bool CheckRadioItem(Menu& menu, uint32_t first, uint32_t last, uint32_t check);

}  // namespace qvx
