// The settings check: what of the settings key the loader cannot take as the settings form has it,
// one line each with where it is and what is used instead. The loader still takes every value as it
// takes it (nothing is clamped); this only says so, in the debug log at each load and in the
// settings program's --check.
#pragma once

#include <string>
#include <vector>

#include "platform/settings_source.h"

namespace qvx {

// Opens the key, lists its problems and closes it again; a missing key has none.
std::vector<std::string> CheckSettings(SettingsSource& source);

}  // namespace qvx
