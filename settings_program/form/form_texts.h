// The settings program's own texts: each a language-file key with its built-in English. A row's
// label and explanation have the keys "Setting.<name>" and "Setting.<name>.Help".
#pragma once

#include "settings/language_texts.h"
#include "settings/setting_table.h"

namespace qvx {

// The same kind of row as the server's language texts: a key and its built-in English.
using FormText = LangText;

namespace form_text {
inline constexpr FormText kTitle{"Setting.Title", "Whiteboard settings"};
inline constexpr FormText kOk{"Setting.OK", "OK"};
inline constexpr FormText kCancel{"Setting.Cancel", "Cancel"};
inline constexpr FormText kApply{"Setting.Apply", "Apply"};
inline constexpr FormText kRestoreDefaults{"Setting.RestoreDefaults", "Restore defaults"};
// The "&" marks the key that presses it with Alt, on both windows.
inline constexpr FormText kOpenLogFolder{"Setting.OpenLogFolder", "Open &log folder"};
inline constexpr FormText kNotSet{"Setting.NotSet", "(not set)"};
inline constexpr FormText kDefault{"Setting.Default", "Default: {value}"};
inline constexpr FormText kOn{"Setting.On", "On"};
inline constexpr FormText kOff{"Setting.Off", "Off"};
// Beside a field.
inline constexpr FormText kNotANumber{"Setting.Error.Number", "Enter a whole number."};
inline constexpr FormText kOutOfRange{"Setting.Error.Range", "Enter a number from {min} to {max}."};
inline constexpr FormText kNotASwitch{"Setting.Error.Switch", "Enter 0 (off) or 1 (on)."};
inline constexpr FormText kTooLong{"Setting.Error.Length", "At most {max} bytes; this has {length}."};
inline constexpr FormText kControlCharacter{"Setting.Error.Control", "Tabs, line breaks and other control characters cannot be used."};
inline constexpr FormText kNotBelowEraser{"Setting.Error.FreeMove", "Must be smaller than the eraser size ({value})."};
inline constexpr FormText kReadOnly{"Setting.Error.ReadOnly", "This value is kept as it is; it cannot be changed here."};
// After Apply or OK.
inline constexpr FormText kInvalid{"Setting.Message.Invalid", "Some values cannot be used (see the messages beside them). Nothing was saved."};
inline constexpr FormText kNotSaved{"Setting.Message.NotSaved", "The settings could not be saved: {reason}. Nothing was changed."};
// A write that failed part way: the writer's reason says what could not be put back.
inline constexpr FormText kNotAllSaved{"Setting.Message.Failed", "The settings could not be saved: {reason}."};
inline constexpr FormText kSaved{"Setting.Message.Saved", "The settings are saved; the server uses them now."};
inline constexpr FormText kSavedNoServer{"Setting.Message.NoServer", "The settings are saved. The server is not running: it uses them when it starts."};
inline constexpr FormText kSavedNotTold{"Setting.Message.NotTold", "The settings are saved, but the server could not be told; it uses them when it starts again."};
// After "Open log folder".
inline constexpr FormText kLogFolderOpen{"Setting.Message.LogFolder", "The log folder is open: {folder}"};
inline constexpr FormText kLogFolderNotMade{"Setting.Message.LogFolderNotMade", "The log folder {folder} could not be made: {reason}."};
inline constexpr FormText kLogFolderNotOpened{"Setting.Message.LogFolderNotOpened", "The log folder {folder} could not be opened: {reason}."};
inline constexpr FormText kLogToStandardError{"Setting.Message.LogNoFile",
                                              "The server's log (qvx_server --verbose) goes to standard error, which a desktop "
                                              "session keeps in the journal (journalctl --user -b). Started with --log-file "
                                              "FILE, the server writes FILE too, and this button opens its folder."};
}  // namespace form_text

// The title of a group's page.
FormText GroupTitle(SettingGroup group);
// A unit's text ("ms", "board units"), "" for none.
FormText UnitText(const char* unit);

}  // namespace qvx
