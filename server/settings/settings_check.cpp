#include "settings/settings_check.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "settings/setting_table.h"

namespace qvx {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

// What the loader keeps when it cannot read the row's value.
std::string KeptInstead(const SettingRow& row) {
  if (row.derivation == Derivation::InvertedSwitch) return "it counts as on";
  if (row.text != nullptr) return "the value in use stays (at start: empty)";
  return "the value in use stays (at start: the default " + std::to_string(row.defaultValue) + ")";
}

std::string Choices(const SettingRow& row) {
  std::string list;
  for (const SettingChoice& choice : row.choices) list += (list.empty() ? "" : " or ") + std::to_string(choice.value);
  return list;
}

// Why `value` is not one the form offers for the row; empty when it is.
std::string OutOfForm(const SettingRow& row, int32_t value) {
  const std::string shown = std::to_string(value);
  switch (row.kind) {
    case SettingKind::Switch:
      return value == 0 || value == 1 ? "" : "is not 0 or 1; it counts as on";
    case SettingKind::Choice:
      return std::any_of(row.choices.begin(), row.choices.end(), [value](const SettingChoice& c) { return c.value == value; })
                 ? ""
                 : "is not " + Choices(row) + "; " + shown + " is used as it is";
    case SettingKind::Number:
      return value >= row.minimum && value <= row.maximum
                 ? ""
                 : "is outside " + std::to_string(row.minimum) + " to " + std::to_string(row.maximum) + "; " + shown +
                       " is used as it is";
    case SettingKind::Text: return "";
  }
  return "";
}

std::string Check(const SettingsSource::Entry& entry, SettingsSource& source) {
  const std::string head = entry.where + ": ";
  if (entry.name.empty()) return head + "a value without a name; ignored";
  const SettingRow* row = FindSettingRow(entry.name);
  if (row == nullptr) {
    if (!entry.text) return head + "\"" + entry.name + "\" is not NAME=VALUE; ignored";
    return head + "unknown setting " + entry.name + "; ignored";
  }
  const std::string written = entry.name + "=" + entry.text.value_or("");
  if (!entry.text) return head + row->name + " has no value; " + KeptInstead(*row);
  if (row->text != nullptr) {
    std::string text;
    if (!source.ReadString(row->name, text)) {
      return head + row->name + " is longer than " + std::to_string(kSettingTextMaxBytes) + " bytes; " + KeptInstead(*row);
    }
    return "";
  }
  int32_t value = 0;
  if (!source.ReadDword(row->name, value)) return head + written + " is not a number; " + KeptInstead(*row);
  const std::string why = OutOfForm(*row, value);
  return why.empty() ? "" : head + written + " " + why;
}

}  // namespace

std::vector<std::string> CheckSettings(SettingsSource& source) {
  std::vector<std::string> problems;
  CRegistry key(source);
  if (!key.Open(kSettingsSubKey)) return problems;
  std::map<std::string, std::string> firstSeen;  // lower-case name -> where
  for (const SettingsSource::Entry& entry : source.Entries()) {
    if (FindSettingRow(entry.name) != nullptr) {
      const auto [seen, first] = firstSeen.emplace(Lower(entry.name), entry.where);
      if (!first) {
        problems.push_back(entry.where + ": " + entry.name + " again; the first, at " + seen->second + ", is used");
        continue;
      }
    }
    std::string problem = Check(entry, source);
    if (!problem.empty()) problems.push_back(std::move(problem));
  }
  return problems;
}

}  // namespace qvx
