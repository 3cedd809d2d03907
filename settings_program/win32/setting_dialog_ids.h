// The settings window's resource and control ids, once for its template, its code and the test that
// drives it: the resource compiler reads the macros, and C++ takes the constants made from them,
// with the names by which other programs find the window.
// A setting's controls are made at run time: row i of the settings table (in the table's order) has
// its label, its control, its unit, its error and its explanation at kRowIdBase + i * kRowIdStride
// plus the part's offset.
#pragma once

#define IDD_SETTINGS 200
#define IDI_SETTING_APP 128
#define IDC_PAGES 1001
#define IDC_RESTORE_DEFAULTS 1002
#define IDC_APPLY 1003
#define IDC_STATUS 1004
#define IDC_OPEN_LOG_FOLDER 1005

#define QVX_ROW_ID_BASE 2000
#define QVX_ROW_ID_STRIDE 8
#define QVX_ROW_PART_LABEL 0
#define QVX_ROW_PART_CONTROL 1
#define QVX_ROW_PART_UNIT 2
#define QVX_ROW_PART_ERROR 3
#define QVX_ROW_PART_HELP 4

// The template's geometry, in dialog units. The program places the window and every control from
// the measured texts before it shows them, so the template gives only a size to start from.
#define QVX_SETTINGS_START_RECT 0, 0, 400, 300
#define QVX_PLACED_AT_RUN_TIME 0, 0, 0, 0
#define QVX_SETTINGS_FONT_POINTS 8

#ifndef RC_INVOKED
namespace qvx::win32::setting_ids {

inline constexpr int kDialog = IDD_SETTINGS;
inline constexpr int kAppIcon = IDI_SETTING_APP;
inline constexpr int kPages = IDC_PAGES;
inline constexpr int kRestoreDefaults = IDC_RESTORE_DEFAULTS;
inline constexpr int kApply = IDC_APPLY;
inline constexpr int kStatus = IDC_STATUS;
inline constexpr int kOpenLogFolder = IDC_OPEN_LOG_FOLDER;  // on the log switch's page

inline constexpr int kRowIdBase = QVX_ROW_ID_BASE;
inline constexpr int kRowIdStride = QVX_ROW_ID_STRIDE;
enum RowPart : int {
  kLabel = QVX_ROW_PART_LABEL,
  kControl = QVX_ROW_PART_CONTROL,
  kUnit = QVX_ROW_PART_UNIT,
  kError = QVX_ROW_PART_ERROR,
  kHelp = QVX_ROW_PART_HELP,
};
static_assert(kHelp < kRowIdStride, "a row's parts fit its stride");

constexpr int RowId(int row, RowPart part) { return kRowIdBase + row * kRowIdStride + part; }
constexpr bool IsRowId(int id) { return id >= kRowIdBase; }
constexpr int RowOf(int id) { return (id - kRowIdBase) / kRowIdStride; }
constexpr int PartOf(int id) { return (id - kRowIdBase) % kRowIdStride; }

}  // namespace qvx::win32::setting_ids

namespace qvx::win32 {

// Marks the settings window, so that a second copy finds the first whatever its translated title.
inline constexpr const wchar_t* kSettingWindowProperty = L"QVX_Server_Setting.Window";
// Posted by a second copy: the first restores itself and comes to the front.
inline constexpr const char* kActivateMessageName = "QVX_Server_Setting.Activate";

}  // namespace qvx::win32
#endif  // RC_INVOKED
