#include "common/menu_model.h"

namespace qvx {
namespace {

template <typename M, typename Item>
Item* Find(M& menu, uint32_t id) {
  for (Item& item : menu) {
    if (item.kind == MenuItem::Kind::Command && item.id == id) return &item;
    if (item.kind == MenuItem::Kind::Popup) {
      if (Item* found = Find<M, Item>(item.submenu, id)) return found;
    }
  }
  return nullptr;
}

}  // namespace

MenuItem* FindCommand(Menu& menu, uint32_t id) { return Find<Menu, MenuItem>(menu, id); }
const MenuItem* FindCommand(const Menu& menu, uint32_t id) { return Find<const Menu, const MenuItem>(menu, id); }

Menu* FindMenuHolding(Menu& menu, uint32_t id) {
  for (MenuItem& item : menu) {
    if (item.kind == MenuItem::Kind::Command && item.id == id) return &menu;
    if (item.kind == MenuItem::Kind::Popup) {
      if (Menu* found = FindMenuHolding(item.submenu, id)) return found;
    }
  }
  return nullptr;
}

bool SetChecked(Menu& menu, uint32_t id, bool checked) {
  MenuItem* item = FindCommand(menu, id);
  if (item == nullptr) return false;
  item->checked = checked;
  return true;
}

bool SetGreyed(Menu& menu, uint32_t id, bool greyed) {
  MenuItem* item = FindCommand(menu, id);
  if (item == nullptr) return false;
  item->greyed = greyed;
  return true;
}

bool IsChecked(const Menu& menu, uint32_t id) {
  const MenuItem* item = FindCommand(menu, id);
  return item != nullptr && item->checked;
}

bool CheckRadioItem(Menu& menu, uint32_t first, uint32_t last, uint32_t check) {
  Menu* holder = FindMenuHolding(menu, check);
  if (holder == nullptr) return false;
  for (MenuItem& item : *holder) {
    if (item.kind != MenuItem::Kind::Command || item.id < first || item.id > last) continue;
    item.checked = item.id == check;
    item.radio = item.id == check;
  }
  return true;
}

}  // namespace qvx
