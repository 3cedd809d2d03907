// The numbers of the program's dialogs, controls and menu, for the resource compiler and for the
// shell (resource_ids.h gives the same numbers to C++ code).
#pragma once

#define IDI_APP_ICON 128
#define IDR_TRAY_MENU 128
#define IDD_ABOUT_BOX 100
#define IDD_MAIN_DIALOG 102
#define IDC_ABOUT_INFO 1002
#define IDC_ABOUT_VERSION 1003
#define IDC_HOLD_PICTURE 1005
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
