// The settings window's control ids, shared by its template, its code and the test that drives it.
// A setting's controls are made at run time: row i of the settings table (in the table's order) has
// its label, its control, its unit, its error and its explanation at kRowIdBase + i * kRowIdStride
// plus the part's offset. Kept to the preprocessor, as the resource compiler reads it too.
#pragma once

#define IDD_SETTINGS 200
#define IDI_SETTING_APP 128
#define IDC_PAGES 1001
#define IDC_RESTORE_DEFAULTS 1002
#define IDC_APPLY 1003
#define IDC_STATUS 1004

#define QVX_ROW_ID_BASE 2000
#define QVX_ROW_ID_STRIDE 8
#define QVX_ROW_PART_LABEL 0
#define QVX_ROW_PART_CONTROL 1
#define QVX_ROW_PART_UNIT 2
#define QVX_ROW_PART_ERROR 3
#define QVX_ROW_PART_HELP 4
#define QVX_ROW_ID(row, part) (QVX_ROW_ID_BASE + (row) * QVX_ROW_ID_STRIDE + (part))
