// Starting with the session on Linux: an XDG autostart entry, `qvx_server.desktop` in the user's
// autostart folder ($XDG_CONFIG_HOME/autostart, default ~/.config/autostart). The entry's presence
// is the registration, as the Run value's is on Windows.
#pragma once

#include <memory>
#include <string>

#include "platform/autorun_port.h"

namespace qvx {

inline constexpr const char* kAutostartFileName = "qvx_server.desktop";

// The autostart folder as the environment gives it; empty when neither variable is set.
std::string AutostartFolder();

// The entry's text for `command` (the program's path in double quotes, as the core gives it).
std::string AutostartEntry(const std::string& command);

// The port on the entry in `folder`.
std::unique_ptr<AutoRunPort> MakeXdgAutoRun(const std::string& folder);

}  // namespace qvx
