// The settings program without a window: the current values as "name = value (default ...)" lines,
// and "NAME=VALUE" assignments written all together, for scripts and technicians.
#pragma once

#include <string>
#include <vector>

#include "settings_form.h"

namespace qvx {

// One line for each row, in the table's order. Texts are quoted; a missing value shows its default.
std::string DescribeSettings(const SettingsForm& form);

struct CliOutcome {
  int exitStatus = 0;  // 0 saved (or nothing to do), 1 not saved, 2 a bad assignment
  std::string out;
  std::string err;
};

// Applies "NAME=VALUE" assignments: every one is checked first, and one that names no setting, a
// setting that cannot be changed, or a value the form refuses stops them all before anything is written.
CliOutcome RunAssignments(SettingsForm& form, const std::vector<std::string>& assignments, SettingsWriter& writer,
                          ServerNotifier& notifier);

}  // namespace qvx
