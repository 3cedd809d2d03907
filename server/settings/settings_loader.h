// LoadSettings: fills the settings record from the settings key, at start-up and at every reload
// request. Values that are missing or unreadable leave their fields as they were; nothing is clamped.
#pragma once

#include "platform/input_port.h"
#include "settings/server_settings.h"
#include "platform/settings_source.h"

namespace qvx {

// 1 if the key was opened, else 0; on 0 nothing changes and the double-click time is left alone.
// Once the key is open "RightClick" always decides RightClickDisabled, a missing value counting as on
// (so repeated reloads never flip it), and the double-click time is set from DoubleClick_Speedvalue.
int LoadSettings(ServerSettings& settings, SettingsSource& source, InputPort& input);

}  // namespace qvx
