// The desktop on X11: the drawing program's windows found by class and title through the window
// tree (window managers reparent their clients), the foreground through _NET_ACTIVE_WINDOW, a
// message posted as a ClientMessage, the cursor and the root window's size, and programs started with
// posix_spawn. One connection of its own behind a lock: the pen worker and the UI thread both ask.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/desktop_port.h"

namespace qvx {

// The atom of `name` on the X display that DISPLAY names (atoms are the server's, the same for every
// connection); 0 when the display cannot be opened.
uint32_t InternX11Atom(const std::string& name);

// Whether the X display that DISPLAY names accepts a connection now.
bool CanOpenX11Display();

// Null, with the reason in `error`, when the X display cannot be opened.
std::unique_ptr<DesktopPort> OpenX11Desktop(std::string& error);

}  // namespace qvx
