// The settings table: one row for each value of the settings key, in the order the loader reads them.
// The server's loader takes a row's name, field and derivation; the settings program makes its form
// from the same rows (group, label, explanation, unit, default, the range it offers), so a new setting
// reaches the loader and both windows by one row. The ranges are the form's own: the loader clamps
// nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/shared_value.h"
#include "settings/server_settings.h"

namespace qvx {

// What loading does with a value beyond storing it.
enum class Derivation {
  None,
  InvertedSwitch,       // the value is on/off, the field off/on
  SetsDoubleClickTime,  // the field goes to the system's double-click time once read
  ReadAtStartOnly,      // not read by the settings load: the program reads it once, at its start
};

// Where the form shows a setting, in the order of its pages.
enum class SettingGroup { Touch, RightClick, PenAndEraser, Board, Advanced };

// How the form shows and edits a value.
enum class SettingKind {
  Number,  // a whole number within [minimum, maximum]
  Switch,  // 0 off, 1 on; a stored value other than 0 reads as on
  Choice,  // one of the numbers minimum..maximum, each with a name (SettingChoice)
  Text,    // a string of at most kSettingTextMaxBytes bytes
};

enum class SettingAccess {
  Editable,
  ReadOnlyWhenSet,  // the board's own description: shown when the key holds it, never edited
  HeldOnly,         // the server reads it but nothing depends on it: shown and kept as it is
};

// A string value is read into 200 bytes with its terminator.
inline constexpr int32_t kSettingTextMaxBytes = 199;

struct SettingChoice {
  int32_t value;
  const char* nameKey;
  const char* name;
};

struct SettingRow {
  const char* name;  // the value's name in the key, also the base of its text keys
  // The loader's side: exactly one of text and number is set.
  std::string ServerSettings::*text;
  Shared<int32_t> ServerSettings::*number;
  Derivation derivation;
  // The form's side.
  SettingGroup group;
  SettingKind kind;
  SettingAccess access;
  const char* label;        // English; translated by the key "Setting.<name>"
  const char* explanation;  // English, one line; translated by the key "Setting.<name>.Help"
  const char* unit;         // "ms", "board units" or ""
  int32_t defaultValue;     // what a missing value means; numbers only
  int32_t minimum;
  int32_t maximum;
  std::span<const SettingChoice> choices;  // Choice only
};

// Every row, in the loader's order.
std::span<const SettingRow> SettingRows();

// The row of `name` (compared without regard to ASCII case, as the key's names are), or nullptr.
const SettingRow* FindSettingRow(std::string_view name);

}  // namespace qvx
