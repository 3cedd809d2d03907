#include "app/tray_menu.h"

namespace qvx {

Menu BuiltInTrayMenu() {
  using namespace command_id;
  Menu language{MenuItem::Command(kBuiltInLanguage, "默认")};
  Menu popup{
      MenuItem::Popup("Language", std::move(language)),
      MenuItem::Separator(),
      MenuItem::Command(kAutoRun, "AutoRun"),
      MenuItem::Command(kRightClick, "Disable Right_Click"),
      MenuItem::Command(kSetting, "Setting"),
      MenuItem::Command(kCalibrate, "Calibrate"),
      MenuItem::Separator(),
      MenuItem::Command(kAbout, "About..."),
      MenuItem::Command(kExit, "Exit"),
  };
  return Menu{MenuItem::Popup("QVX Server", std::move(popup))};
}

Menu& TrayPopup(Menu& wholeMenu) { return wholeMenu.front().submenu; }
const Menu& TrayPopup(const Menu& wholeMenu) { return wholeMenu.front().submenu; }
Menu& LanguageSubmenu(Menu& wholeMenu) { return TrayPopup(wholeMenu).front().submenu; }

}  // namespace qvx
