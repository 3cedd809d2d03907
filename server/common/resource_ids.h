// The numbers of the program's resources, written once: the resource scripts read the macros, and
// the C++ constants below (and the menu's command ids in app/tray_menu.h, the tray icons in
// app/shell_port.h) are made from them.
#pragma once

// Icons, and the hold indicator's animation (a resource of type "GIF").
#define IDI_APP_ICON 128
#define IDI_TRAY_CONNECTED 129
#define IDI_TRAY_DISCONNECTED 130
#define IDR_HOLD_INDICATOR 137

// The dialogs and their controls.
#define IDD_ABOUT_BOX 100
#define IDD_MAIN_DIALOG 102
#define IDC_ABOUT_INFO 1002
#define IDC_ABOUT_VERSION 1003
#define IDC_HOLD_PICTURE 1005
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Menu 128 and its commands. 32770 has no item: only other programs send it. The language files'
// items follow the built-in one up to the last language id.
#define IDR_TRAY_MENU 128
#define IDM_SETTING 32768
#define IDM_RIGHT_CLICK 32769
#define IDM_HIDE_MOUSE 32770
#define IDM_ABOUT 32771
#define IDM_AUTORUN 32772
#define IDM_CALIBRATE 32773
#define IDM_EXIT 32774
#define IDM_BUILTIN_LANGUAGE 32775
#define IDM_LAST_LANGUAGE 32824

#ifndef RC_INVOKED
#include <cstdint>

namespace qvx::resources {

inline constexpr uint16_t kAppIcon = IDI_APP_ICON;
inline constexpr uint16_t kTrayConnectedIcon = IDI_TRAY_CONNECTED;
inline constexpr uint16_t kTrayDisconnectedIcon = IDI_TRAY_DISCONNECTED;
// A 64 x 64 GIF of ten frames on the colour key 0xFF00FF.
inline constexpr uint16_t kHoldIndicatorGif = IDR_HOLD_INDICATOR;
inline constexpr const char* kGifResourceType = "GIF";
inline constexpr int kHoldIndicatorSize = 64;
inline constexpr int kHoldIndicatorFrames = 10;

inline constexpr uint16_t kAboutBox = IDD_ABOUT_BOX;
inline constexpr uint16_t kMainDialog = IDD_MAIN_DIALOG;
inline constexpr uint16_t kTrayMenu = IDR_TRAY_MENU;
inline constexpr int kAboutInfoControl = IDC_ABOUT_INFO;
inline constexpr int kAboutVersionControl = IDC_ABOUT_VERSION;
inline constexpr int kHoldPictureControl = IDC_HOLD_PICTURE;

}  // namespace qvx::resources
#endif  // RC_INVOKED
