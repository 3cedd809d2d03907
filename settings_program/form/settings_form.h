// The settings form: the values of the settings key as the settings program shows and edits them, one
// field for each row of the settings table. Both windows (and the command line) are drawn from it:
// they show its fields by group, hand it what the user typed or chose, and show what Apply answers.
// What a window shows (its title, its pages, the line under each field, what follows Apply or OK)
// is decided here, so that the two windows cannot come to differ.
//
// A field shows the stored value, or the row's default when the key lacks it. A value the user
// refuses to change is never written: Apply writes only the fields whose values differ from what was
// read, so a missing value stays missing and the values held only, the board's description and the
// values no row names stay as they are.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ui_text.h"
#include "settings/language_text.h"
#include "settings/setting_table.h"
#include "platform/settings_source.h"
#include "settings_writer.h"
#include "form_texts.h"
#include "log_folder.h"

namespace qvx {

struct SettingField {
  const SettingRow* row = nullptr;
  bool stored = false;  // the key holds a readable value of this name
  std::string value;    // what the field holds: a number in decimal, a switch "0" or "1", or the text
  UiText error;         // why `value` cannot be used; empty when it can
  std::string baseline; // the value as read (or last saved), to tell what changed

  bool Editable() const { return row->access == SettingAccess::Editable; }
  // The board's description is shown only when the key holds it.
  bool Visible() const { return row->access != SettingAccess::ReadOnlyWhenSet || stored; }
  bool Changed() const { return value != baseline; }
};

enum class ApplyStatus {
  NothingToSave,
  Invalid,         // a field holds a value that cannot be used: nothing written
  NotSaved,        // the writer refused (nothing changed) or failed part way
  Saved,           // written, and the running server reads it again
  SavedNoServer,   // written; no server runs
  SavedNotTold,    // written; a server runs but could not be told
};

struct ApplyResult {
  ApplyStatus status = ApplyStatus::NothingToSave;
  UiText message;  // for the user; empty for NothingToSave

  bool Saved() const {
    return status == ApplyStatus::Saved || status == ApplyStatus::SavedNoServer || status == ApplyStatus::SavedNotTold;
  }
};

// An item of a choice field's drop-down.
struct ChoiceItem {
  int32_t value = 0;
  UiText name;
};

// The button that applied: OK also closes the window once there is nothing left unsaved.
enum class ApplyButton { Apply, Ok };

// What a window shows after Apply or OK (or another of its buttons).
struct ApplyOutcome {
  UiText status;         // the status line's text; empty clears it
  bool problem = false;  // the status line tells of a problem (shown in the error colour)
  bool close = false;    // the window closes
  // Told in a message box before the window closes: the status line goes with the window, and the
  // user must still learn that the server did not take the values. Empty for none.
  UiText notice;
  std::optional<SettingGroup> page;  // the page to turn to: the first field that cannot be used
};

class SettingsForm {
 public:
  explicit SettingsForm(const LanguageText& texts);

  // Reads every row's value from the key; a missing key leaves every field at its default. False when
  // the key could not be opened.
  bool Load(SettingsSource& source);

  const std::vector<SettingField>& Fields() const { return fields_; }
  const SettingField* Find(std::string_view name) const;

  // What the user typed or chose for the row `name`, checked at once: the field's error says what is
  // wrong with it. False for a name no field has, or a field that cannot be edited (its error says so).
  bool SetValue(std::string_view name, std::string value);
  // Every editable field to its row's default.
  void RestoreDefaults();
  bool HasErrors() const;
  bool HasChanges() const;

  // Writes the changed fields, all or none, then asks the server to read them. A field with an error
  // stops it before anything is written.
  ApplyResult Apply(SettingsWriter& writer, ServerNotifier& notifier);
  // Apply for a window: what it then shows.
  ApplyOutcome Press(ApplyButton button, SettingsWriter& writer, ServerNotifier& notifier);
  ApplyOutcome OutcomeOf(const ApplyResult& result, ApplyButton button) const;

  // The page that holds the "Open log folder" button: the debug log switch's; none without it.
  std::optional<SettingGroup> LogFolderPage() const;
  // "Open log folder": the folder of the server's log file opened on the desktop, or where the log
  // goes when the server writes no file. The window stays open.
  ApplyOutcome OpenLogFolder(LogFolder& folder) const;

  // The groups that show a field, in the table's group order: one page each.
  std::vector<SettingGroup> Pages() const;

  // The texts a window shows, translated.
  UiText Text(const FormText& text) const;
  // The window's title. Never the server's, by which other programs find the server's window: a
  // translation that is empty or the server's title gives way to the English.
  UiText WindowTitle() const;
  // The line under a field: its explanation, then its default ("Default: 1000") when the user can
  // set it.
  UiText HelpLine(const SettingField& field) const;
  UiText Label(const SettingRow& row) const;
  UiText Explanation(const SettingRow& row) const;
  UiText Unit(const SettingRow& row) const;
  UiText Group(SettingGroup group) const;
  UiText ChoiceName(const SettingChoice& choice) const;
  // What a choice field's drop-down offers: the row's choices, and a stored value that is none of
  // them shown as it is, beside its error, so that the field never seems to hold another.
  std::vector<ChoiceItem> Choices(const SettingField& field) const;
  // The row's default as a window shows it ("500", "On", "Clicks and dragging", "" for a text).
  UiText DefaultText(const SettingRow& row) const;

 private:
  SettingField* FindField(std::string_view name);
  void Check(SettingField& field);
  void CheckAcrossFields();
  UiText Format(const FormText& text, std::initializer_list<std::pair<const char*, std::string>> values) const;
  // `text` naming a folder, whose name may not be ASCII, and the reason why not.
  UiText AboutFolder(const FormText& text, const std::string& folder, const std::string& reason = {}) const;

  const LanguageText& texts_;
  std::vector<SettingField> fields_;
};

// The value a row's default stands for, as a field holds it.
std::string DefaultValue(const SettingRow& row);

}  // namespace qvx
