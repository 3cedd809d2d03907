#include "settings_form.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "common/dialog_protocol.h"

namespace qvx {
namespace {

// The switch of the server's log file: the "Open log folder" button sits on its page.
constexpr const char* kDebugLogSetting = "DebugLog";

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

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Appends `more` when the two can share one code page: the texts of a language file share its code
// page, and a built-in text is ASCII, which reads the same in any of them. False when they cannot.
bool Append(UiText& text, const UiText& more) {
  if (text.codePage != more.codePage && !IsAscii(more.bytes)) {
    if (!IsAscii(text.bytes)) return false;
    text.codePage = more.codePage;
  }
  text.bytes += more.bytes;
  return true;
}

// `text` with every `place` ("{value}") filled with `value`; nothing when their code pages cannot meet.
std::optional<UiText> Filled(const UiText& text, std::string_view place, const UiText& value) {
  UiText result(std::string(), text.codePage);
  std::string_view rest = text.bytes;
  for (std::size_t at = rest.find(place); at != std::string_view::npos; at = rest.find(place)) {
    if (!Append(result, UiText(std::string(rest.substr(0, at)), text.codePage)) || !Append(result, value)) {
      return std::nullopt;
    }
    rest.remove_prefix(at + place.size());
  }
  if (!Append(result, UiText(std::string(rest), text.codePage))) return std::nullopt;
  return result;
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

ApplyOutcome SettingsForm::Press(ApplyButton button, SettingsWriter& writer, ServerNotifier& notifier) {
  return OutcomeOf(Apply(writer, notifier), button);
}

ApplyOutcome SettingsForm::OutcomeOf(const ApplyResult& result, ApplyButton button) const {
  ApplyOutcome outcome;
  outcome.status = result.message;
  const bool ok = button == ApplyButton::Ok;
  switch (result.status) {
    case ApplyStatus::NothingToSave:
    case ApplyStatus::Saved:
      outcome.close = ok;
      break;
    case ApplyStatus::SavedNoServer:
    case ApplyStatus::SavedNotTold:
      outcome.close = ok;
      if (ok) outcome.notice = result.message;
      break;
    case ApplyStatus::Invalid:
      outcome.problem = true;
      for (const SettingField& field : fields_) {
        if (field.Visible() && !field.error.bytes.empty()) {
          outcome.page = field.row->group;
          break;
        }
      }
      break;
    case ApplyStatus::NotSaved:
      outcome.problem = true;
      break;
  }
  return outcome;
}

std::optional<SettingGroup> SettingsForm::LogFolderPage() const {
  const SettingField* field = Find(kDebugLogSetting);
  if (field == nullptr || !field->Visible()) return std::nullopt;
  return field->row->group;
}

ApplyOutcome SettingsForm::OpenLogFolder(LogFolder& folder) const {
  ApplyOutcome outcome;
  const LogFolder::Place place = folder.Find();
  if (place.folder.empty()) {
    outcome.status = Text(form_text::kLogToStandardError);
  } else if (!place.problem.empty()) {
    outcome.status = AboutFolder(form_text::kLogFolderNotMade, place.folder, place.problem);
    outcome.problem = true;
  } else if (const std::string why = folder.Show(place.folder); !why.empty()) {
    outcome.status = AboutFolder(form_text::kLogFolderNotOpened, place.folder, why);
    outcome.problem = true;
  } else {
    outcome.status = AboutFolder(form_text::kLogFolderOpen, place.folder);
  }
  return outcome;
}

std::vector<SettingGroup> SettingsForm::Pages() const {
  std::vector<SettingGroup> pages;
  for (const SettingField& field : fields_) {
    if (field.Visible() && std::find(pages.begin(), pages.end(), field.row->group) == pages.end()) {
      pages.push_back(field.row->group);
    }
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

UiText SettingsForm::Text(const FormText& text) const { return texts_.GetLangText(text); }

UiText SettingsForm::WindowTitle() const {
  const UiText title = Text(form_text::kTitle);
  if (title.bytes.empty() || EqualsIgnoringAsciiCase(title.bytes, dialog_protocol::kWindowTitle)) {
    return UiText(form_text::kTitle.builtIn);
  }
  return title;
}

UiText SettingsForm::HelpLine(const SettingField& field) const {
  const SettingRow& row = *field.row;
  const UiText value = DefaultText(row);
  if (!field.Editable() || value.bytes.empty()) return Explanation(row);
  const auto compose = [&value](UiText help, const UiText& defaultLine) -> std::optional<UiText> {
    const std::optional<UiText> line = Filled(defaultLine, "{value}", value);
    if (!line) return std::nullopt;
    if (!help.bytes.empty()) help.bytes += ' ';
    if (!Append(help, *line)) return std::nullopt;
    return help;
  };
  if (std::optional<UiText> line = compose(Explanation(row), Text(form_text::kDefault))) return *line;
  // Translations of two code pages cannot meet; the English texts are ASCII and meet either.
  if (std::optional<UiText> line = compose(UiText(row.explanation), UiText(form_text::kDefault.builtIn))) return *line;
  return UiText(row.explanation);
}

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

std::vector<ChoiceItem> SettingsForm::Choices(const SettingField& field) const {
  std::vector<ChoiceItem> items;
  bool listed = false;
  for (const SettingChoice& choice : field.row->choices) {
    items.push_back({choice.value, ChoiceName(choice)});
    listed = listed || std::to_string(choice.value) == field.value;
  }
  const std::optional<int64_t> stored = WholeNumber(field.value);
  if (!listed && stored && *stored >= std::numeric_limits<int32_t>::min() &&
      *stored <= std::numeric_limits<int32_t>::max()) {
    items.push_back({static_cast<int32_t>(*stored), UiText(field.value)});
  }
  return items;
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
    result = *Filled(result, std::string("{") + name + "}", UiText(value, result.codePage));
  }
  return result;
}

// The folder's name is in the platform's encoding and may not be ASCII: a translation in another code
// page gives way to the English, which is ASCII and meets any. The reason is an English clause.
UiText SettingsForm::AboutFolder(const FormText& text, const std::string& folder, const std::string& reason) const {
  const UiText name(folder, UiText::kSystemCodePage);
  const auto fill = [&](const UiText& pattern) -> std::optional<UiText> {
    const std::optional<UiText> named = Filled(pattern, "{folder}", name);
    if (!named) return std::nullopt;
    return Filled(*named, "{reason}", UiText(reason, named->codePage));
  };
  if (std::optional<UiText> line = fill(Text(text))) return *line;
  return *fill(UiText(text.builtIn));
}

}  // namespace qvx
