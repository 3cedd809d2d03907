#include "settings/setting_table.h"

#include <array>
#include <limits>

namespace qvx {
namespace {

constexpr int32_t kAnyMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kAnyMax = std::numeric_limits<int32_t>::max();

constexpr std::array kTouchModes{
    SettingChoice{1, "Setting.TouchMode.1", "Clicks only"},
    SettingChoice{2, "Setting.TouchMode.2", "Clicks and dragging"},
};

struct Form {
  SettingGroup group;
  SettingKind kind;
  SettingAccess access;
  const char* label;
  const char* explanation;
  const char* unit = "";
  int32_t defaultValue = 0;
  int32_t minimum = kAnyMin;
  int32_t maximum = kAnyMax;
  std::span<const SettingChoice> choices = {};
};

constexpr SettingRow Text(const char* name, std::string ServerSettings::*field, Form form) {
  return {name,       field,       nullptr,     Derivation::None,  form.group,   form.kind,
          form.access, form.label, form.explanation, form.unit, form.defaultValue, form.minimum,
          form.maximum, form.choices};
}
constexpr SettingRow Number(const char* name, Shared<int32_t> ServerSettings::*field, Form form,
                            Derivation derivation = Derivation::None) {
  return {name,       nullptr,     field,       derivation,        form.group,   form.kind,
          form.access, form.label, form.explanation, form.unit, form.defaultValue, form.minimum,
          form.maximum, form.choices};
}

constexpr Form Switch(SettingGroup group, const char* label, const char* explanation, int32_t defaultValue) {
  return {group, SettingKind::Switch, SettingAccess::Editable, label, explanation, "", defaultValue, 0, 1};
}
constexpr Form Amount(SettingGroup group, const char* label, const char* explanation, const char* unit,
                      int32_t defaultValue, int32_t minimum, int32_t maximum) {
  return {group, SettingKind::Number, SettingAccess::Editable, label, explanation, unit, defaultValue, minimum, maximum};
}
constexpr Form Held(const char* label, int32_t defaultValue) {
  return {SettingGroup::Advanced, SettingKind::Number, SettingAccess::HeldOnly, label,
          "Kept for the board's other software; the server does not use it.", "", defaultValue};
}
constexpr Form BoardText(const char* label, const char* explanation) {
  return {SettingGroup::Board, SettingKind::Text, SettingAccess::ReadOnlyWhenSet, label, explanation};
}

using G = SettingGroup;

// The order of the reads is the order in which the settings take effect.
constexpr std::array kSettingRows{
    Text("BoardModel", &ServerSettings::BoardModel, BoardText("Board model", "The model the board was set up as.")),
    Text("BoardSize", &ServerSettings::BoardSize, BoardText("Board size", "The size the board was set up as.")),
    Text("Board_SN_NO", &ServerSettings::Board_SN_NO, BoardText("Serial number", "The board's serial number.")),
    Number("TouchMode", &ServerSettings::TouchMode,
           {G::Touch, SettingKind::Choice, SettingAccess::Editable, "Touch mode",
            "What a touch may do: only click, or also drag what it presses.", "", 2, 1, 2, kTouchModes}),
    Number("StartWhiteboard", &ServerSettings::StartWhiteboard,
           Switch(G::Board, "Connect to the board", "Off: the server leaves the board alone.", 1)),
    Number("HideMouse", &ServerSettings::HideMouse, Held("Hide the pointer (menu flag)", 0)),
    Number("RightClick", &ServerSettings::RightClickDisabled,
           Switch(G::RightClick, "Right click by holding", "Holding the pen still gives a right click.", 1),
           Derivation::InvertedSwitch),
    Number("DoubleClick", &ServerSettings::DoubleClick,
           Switch(G::Touch, "Double-click help",
                  "Two quick taps close together count as a double click, though the second lands a little off.", 1)),
    Number("TouchDelay", &ServerSettings::TouchDelay, Held("Touch delay", 0)),
    Number("DragDelay", &ServerSettings::DragDelay,
           Switch(G::Touch, "Hold back drags", "A touch waits a moment before it drags, so a tap does not move things.", 0)),
    Number("FalseTouch", &ServerSettings::FalseTouch, Held("False touch", 0)),
    Number("RightClick_Delayvalue", &ServerSettings::RightClick_Delayvalue,
           Amount(G::RightClick, "Hold time", "How long the pen must be held still for a right click.", "ms", 1000, 200, 10000)),
    Number("RightClick_Areavalue", &ServerSettings::RightClick_Areavalue,
           Amount(G::RightClick, "Hold area", "How far the pen may move while it is held.", "board units", 4, 1, 100)),
    Number("DoubleClick_Speedvalue", &ServerSettings::DoubleClick_Speedvalue,
           Amount(G::Touch, "Double-click time",
                  "The longest time between the two taps of a double click; the desktop's double-click time too.",
                  "ms", 500, 100, 5000),
           Derivation::SetsDoubleClickTime),
    Number("DoubleClick_Areavalue", &ServerSettings::DoubleClick_Areavalue,
           Amount(G::Touch, "Double-click area", "How far apart the two taps of a double click may be.", "board units", 4, 1, 100)),
    Number("TouchDelay_Delayvalue", &ServerSettings::TouchDelay_Delayvalue, Held("Touch delay time", 0)),
    Number("TouchDelay_Areavalue", &ServerSettings::TouchDelay_Areavalue, Held("Touch delay area", 0)),
    Number("DragDelay_Delayvalue", &ServerSettings::DragDelay_Delayvalue,
           Amount(G::Touch, "Drag hold-back time", "How long moves are held back when a drag starts.", "ms", 0, 0, 5000)),
    Number("EnterCount", &ServerSettings::EnterCount, Held("Enter count", 3)),
    Number("LeaveCount", &ServerSettings::LeaveCount, Held("Leave count", 1)),
    Number("ZoomSize", &ServerSettings::ZoomSize, Held("Zoom size", 360)),
    Number("EraserSize", &ServerSettings::EraserSize,
           Amount(G::PenAndEraser, "Eraser size", "A contact at least this large picks the eraser.", "board units", 12, 1, 4096)),
    Number("FreeMoveSize", &ServerSettings::FreeMoveSize,
           Amount(G::PenAndEraser, "Free-move size",
                  "A contact up to this size picks the pen; a larger one, below the eraser size, moves without drawing.",
                  "board units", 5, 0, 4095)),
    Text("DevicePath", &ServerSettings::DevicePath,
         {G::Advanced, SettingKind::Text, SettingAccess::Editable, "Board device",
          "The board's device file; empty: the usual one."}),
    Number("DebugLog", &ServerSettings::DebugLog,
           Switch(G::Advanced, "Debug log file",
                  "On: the server logs what it does, for a support call (Windows: QVX Server\\qvx_server.log in "
                  "the local application data, from the next start).",
                  0),
           Derivation::ReadAtStartOnly),
};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const SettingRow> SettingRows() { return kSettingRows; }

const SettingRow* FindSettingRow(std::string_view name) {
  for (const SettingRow& row : kSettingRows) {
    if (SameName(row.name, name)) return &row;
  }
  return nullptr;
}

}  // namespace qvx
