// The wlr input sink, for wlroots compositors where /dev/uinput cannot be opened: a virtual pointer
// and a virtual keyboard on the first seat, over a Wayland connection of the sink's own (the pen
// worker calls it; the toolkit's connection stays the UI thread's). No device rights are needed.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "platform/input_port.h"

namespace qvx {

inline constexpr const char* kWlrPointerManager = "zwlr_virtual_pointer_manager_v1";
inline constexpr const char* kWlrKeyboardManager = "zwp_virtual_keyboard_manager_v1";

// Whether a compositor offering `globals` can take this sink's input.
bool OffersWlrInput(const std::set<std::string>& globals);

// Null, with the reason in `error`, when no compositor answers, it lacks either manager or a seat,
// the keymap cannot be built, or the compositor refuses the devices. Buttons and keys still down
// are released when the port is destroyed.
std::unique_ptr<InputPort> OpenWlrInput(std::string& error);

}  // namespace qvx
