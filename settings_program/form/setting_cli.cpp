#include "setting_cli.h"

#include <string_view>

namespace qvx {
namespace {

std::string Shown(const SettingRow& row, const std::string& value) {
  return row.kind == SettingKind::Text ? "\"" + value + "\"" : value;
}

}  // namespace

std::string DescribeSettings(const SettingsForm& form) {
  std::string out;
  for (const SettingField& field : form.Fields()) {
    const SettingRow& row = *field.row;
    out += std::string(row.name) + " = " + Shown(row, field.value) + " (default " +
           Shown(row, DefaultValue(row));
    if (!field.stored) out += ", not set";
    if (row.access != SettingAccess::Editable) out += ", kept as it is";
    out += ")\n";
  }
  return out;
}

CliOutcome RunAssignments(SettingsForm& form, const std::vector<std::string>& assignments, SettingsWriter& writer,
                          ServerNotifier& notifier) {
  CliOutcome outcome;
  for (const std::string& assignment : assignments) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
      outcome.err += "\"" + assignment + "\" is not NAME=VALUE\n";
      outcome.exitStatus = 2;
      continue;
    }
    const std::string name = assignment.substr(0, equals);
    const SettingField* field = form.Find(name);
    if (field == nullptr) {
      outcome.err += "there is no setting named \"" + name + "\"\n";
      outcome.exitStatus = 2;
      continue;
    }
    form.SetValue(name, assignment.substr(equals + 1));
    field = form.Find(name);
    if (!field->error.bytes.empty()) {
      outcome.err += std::string(field->row->name) + ": " + field->error.bytes + "\n";
      outcome.exitStatus = 2;
    }
  }
  // A value already stored that the form would not offer stops the write too: the form checks all.
  if (outcome.exitStatus == 0 && form.HasErrors()) {
    for (const SettingField& field : form.Fields()) {
      if (!field.error.bytes.empty()) outcome.err += std::string(field.row->name) + ": " + field.error.bytes + "\n";
    }
    outcome.exitStatus = 2;
  }
  if (outcome.exitStatus != 0) {
    outcome.err += "nothing was changed\n";
    return outcome;
  }
  const ApplyResult result = form.Apply(writer, notifier);
  if (result.status == ApplyStatus::NothingToSave) {
    outcome.out = "nothing to change\n";
  } else if (result.Saved()) {
    outcome.out = result.message.bytes + "\n";
  } else {
    outcome.err = result.message.bytes + "\n";
    outcome.exitStatus = 1;
  }
  return outcome;
}

}  // namespace qvx
