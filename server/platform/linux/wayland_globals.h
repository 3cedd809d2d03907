// What the Wayland compositor of this session offers: the names of its global interfaces, read
// once over a connection of their own. The program chooses its input and its windows by them before
// the toolkit connects.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace qvx {

// WAYLAND_DISPLAY (or "wayland-0") names a compositor only when it is set: a session without it
// has none to ask.
bool HasWaylandDisplay();

// The interfaces offered, by name (for example "zwlr_layer_shell_v1"); nothing when no compositor
// answers.
std::optional<std::set<std::string>> ListWaylandGlobals();

}  // namespace qvx
