#include "form_texts.h"

#include <string_view>

namespace qvx {

FormText GroupTitle(SettingGroup group) {
  switch (group) {
    case SettingGroup::Touch: return {"Setting.Group.Touch", "Touch"};
    case SettingGroup::RightClick: return {"Setting.Group.RightClick", "Right click"};
    case SettingGroup::PenAndEraser: return {"Setting.Group.PenAndEraser", "Pen and eraser"};
    case SettingGroup::Board: return {"Setting.Group.Board", "Board"};
    case SettingGroup::Advanced: return {"Setting.Group.Advanced", "Advanced"};
  }
  return {"", ""};
}

FormText UnitText(const char* unit) {
  const std::string_view name(unit);
  if (name == "ms") return {"Setting.Unit.ms", "ms"};
  if (name == "board units") return {"Setting.Unit.BoardUnits", "board units"};
  return {"", ""};
}

}  // namespace qvx
