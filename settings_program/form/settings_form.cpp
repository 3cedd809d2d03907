#include "settings_form.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace qvx {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A whole number in decimal with at most a minus before it, or nothing. Wider than 32 bits so that a
// value just out of range is told as such, not as "not a number".
std::optional<int64_t> WholeNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

std::string FieldKey(const SettingRow& row, const char* suffix = "") {
  return std::string("Setting.") + row.name + suffix;
}

}  // namespace

std::string DefaultValue(const SettingRow& row) {
  return row.kind == SettingKind::Text ? std::string() : std::to_string(row.defaultValue);
}

SettingsForm::SettingsForm(const LanguageText& texts) : texts_(texts) {
  for (const SettingRow& row : SettingRows()) {
    SettingField field;
    field.row = &row;
    field.value = DefaultValue(row);
    field.baseline = field.value;
    fields_.push_back(std::move(field));
  }
}

bool SettingsForm::Load(SettingsSource& source) {
  CRegistry key(source);
  const bool opened = key.Open(kSettingsSubKey);
  for (SettingField& field : fields_) {
    field.stored = false;
    field.value = DefaultValue(*field.row);
    if (opened) {
      if (field.row->kind == SettingKind::Text) {
        std::string text;
        field.stored = key.ReadString(field.row->name, text);
        if (field.stored) field.value = std::move(text);
      } else {
        int32_t number = 0;
        field.stored = key.ReadDword(field.row->name, number);
        // A switch is on for any value but 0, as the server reads it.
        if (field.stored) field.value = std::to_string(field.row->kind == SettingKind::Switch ? (number != 0) : number);
      }
    }
    field.baseline = field.value;
    field.error = {};
  }
  // A stored value the form would not offer is shown as it is, with what is wrong with it.
  for (SettingField& field : fields_) {
    if (field.Editable()) Check(field);
  }
  CheckAcrossFields();
  return opened;
}

const SettingField* SettingsForm::Find(std::string_view name) const {
  const SettingRow* row = FindSettingRow(name);
  if (row == nullptr) return nullptr;
  for (const SettingField& field : fields_) {
    if (field.row == row) return &field;
  }
  return nullptr;
}

SettingField* SettingsForm::FindField(std::string_view name) {
  return const_cast<SettingField*>(static_cast<const SettingsForm*>(this)->Find(name));
}

bool SettingsForm::SetValue(std::string_view name, std::string value) {
  SettingField* field = FindField(name);
  if (field == nullptr) return false;
  if (!field->Editable()) {
    field->error = Text(form_text::kReadOnly);
    return false;
  }
  field->value = std::move(value);
  Check(*field);
  CheckAcrossFields();
  return true;
}

void SettingsForm::RestoreDefaults() {
  for (SettingField& field : fields_) {
    if (!field.Editable()) continue;
    field.value = DefaultValue(*field.row);
    field.error = {};
  }
  CheckAcrossFields();
}

bool SettingsForm::HasErrors() const {
  for (const SettingField& field : fields_) {
    if (!field.error.bytes.empty()) return true;
  }
  return false;
}

bool SettingsForm::HasChanges() const {
  for (const SettingField& field : fields_) {
    if (field.Editable() && field.Changed()) return true;
  }
  return false;
}

void SettingsForm::Check(SettingField& field) {
  field.error = {};
  const SettingRow& row = *field.row;
  if (row.kind == SettingKind::Text) {
    if (field.value.size() > static_cast<std::size_t>(kSettingTextMaxBytes)) {
      field.error = Format(form_text::kTooLong, {{"max", std::to_string(kSettingTextMaxBytes)},
                                                 {"length", std::to_string(field.value.size())}});
    } else if (HasControlCharacter(field.value)) {
      field.error = Text(form_text::kControlCharacter);
    }
    return;
  }
  const std::optional<int64_t> number = WholeNumber(Trimmed(field.value));
  if (!number) {
    field.error = Text(row.kind == SettingKind::Switch ? form_text::kNotASwitch : form_text::kNotANumber);
    return;
  }
  if (*number < row.minimum || *number > row.maximum) {
    field.error = row.kind == SettingKind::Switch
                      ? Text(form_text::kNotASwitch)
                      : Format(form_text::kOutOfRange,
                               {{"min", std::to_string(row.minimum)}, {"max", std::to_string(row.maximum)}});
    return;
  }
  // The value as it will be written, so that "+5" and " 5" count as the 5 that was read.
  field.value = std::to_string(*number);
}

// The pen is chosen below the free-move size and the eraser from the eraser size up: the two must
// leave room between them or one of the tools can never be picked.
void SettingsForm::CheckAcrossFields() {
  SettingField* freeMove = FindField("FreeMoveSize");
  const SettingField* eraser = Find("EraserSize");
  if (freeMove == nullptr || eraser == nullptr) return;
  Check(*freeMove);
  if (!freeMove->error.bytes.empty() || !eraser->error.bytes.empty()) return;
  const std::optional<int64_t> freeMoveSize = WholeNumber(freeMove->value);
  const std::optional<int64_t> eraserSize = WholeNumber(eraser->value);
  if (freeMoveSize && eraserSize && *freeMoveSize >= *eraserSize) {
    freeMove->error = Format(form_text::kNotBelowEraser, {{"value", eraser->value}});
  }
}

ApplyResult SettingsForm::Apply(SettingsWriter& writer, ServerNotifier& notifier) {
  if (HasErrors()) return {ApplyStatus::Invalid, Text(form_text::kInvalid)};
  std::vector<SettingChange> changes;
  for (const SettingField& field : fields_) {
    if (!field.Editable() || !field.Changed()) continue;
    SettingChange change;
    change.row = field.row;
    if (field.row->kind == SettingKind::Text) {
      change.text = field.value;
    } else {
      change.number = static_cast<int32_t>(*WholeNumber(field.value));
    }
    changes.push_back(std::move(change));
  }
  if (changes.empty()) return {ApplyStatus::NothingToSave, {}};

  const SettingsWriter::Result written = writer.Write(changes);
  if (written.status != SettingsWriter::Status::Written) {
    const FormText& text = written.status == SettingsWriter::Status::Refused ? form_text::kNotSaved : form_text::kNotAllSaved;
    return {ApplyStatus::NotSaved, Format(text, {{"reason", written.detail}})};
  }
  for (SettingField& field : fields_) {
    if (field.Editable() && field.Changed()) {
      field.baseline = field.value;
      field.stored = true;
    }
  }
  switch (notifier.RequestReload()) {
    case ServerNotifier::Status::Reloaded: return {ApplyStatus::Saved, Text(form_text::kSaved)};
    case ServerNotifier::Status::NoServer: return {ApplyStatus::SavedNoServer, Text(form_text::kSavedNoServer)};
    case ServerNotifier::Status::Failed: break;
  }
  return {ApplyStatus::SavedNotTold, Text(form_text::kSavedNotTold)};
}

UiText SettingsForm::Text(const FormText& text) const { return texts_.GetLangText(text.key, text.english); }

UiText SettingsForm::Label(const SettingRow& row) const { return texts_.GetLangText(FieldKey(row).c_str(), row.label); }

UiText SettingsForm::Explanation(const SettingRow& row) const {
  return texts_.GetLangText(FieldKey(row, ".Help").c_str(), row.explanation);
}

UiText SettingsForm::Unit(const SettingRow& row) const {
  const FormText unit = UnitText(row.unit);
  return unit.key[0] == '\0' ? UiText() : Text(unit);
}

UiText SettingsForm::Group(SettingGroup group) const { return Text(GroupTitle(group)); }

UiText SettingsForm::ChoiceName(const SettingChoice& choice) const {
  return texts_.GetLangText(choice.nameKey, choice.name);
}

UiText SettingsForm::DefaultText(const SettingRow& row) const {
  switch (row.kind) {
    case SettingKind::Text: return {};
    case SettingKind::Switch: return Text(row.defaultValue != 0 ? form_text::kOn : form_text::kOff);
    case SettingKind::Choice:
      for (const SettingChoice& choice : row.choices) {
        if (choice.value == row.defaultValue) return ChoiceName(choice);
      }
      break;
    case SettingKind::Number: break;
  }
  return std::to_string(row.defaultValue);
}

// Fills "{name}" places of a translated text; a translation that drops a place simply omits the value.
// The values are ASCII, so they fit the text's code page whatever it is.
UiText SettingsForm::Format(const FormText& text,
                            std::initializer_list<std::pair<const char*, std::string>> values) const {
  UiText result = Text(text);
  for (const auto& [name, value] : values) {
    const std::string place = std::string("{") + name + "}";
    for (std::size_t at = result.bytes.find(place); at != std::string::npos; at = result.bytes.find(place, at + value.size())) {
      result.bytes.replace(at, place.size(), value);
    }
  }
  return result;
}

}  // namespace qvx
