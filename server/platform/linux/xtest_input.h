// The XTest input sink, for X11 sessions where /dev/uinput cannot be opened: absolute pointer units
// become pixels of the X screen, buttons and keys go through the XTEST extension on a connection of
// the sink's own (the pen worker calls it; the toolkit's connection stays the UI thread's).
#pragma once

#include <memory>
#include <string>

#include "platform/input_port.h"

namespace qvx {

// Null, with the reason in `error`, when the display cannot be opened or has no XTEST. A button that
// the XTest device holds (a sender died before its release) is released first.
std::unique_ptr<InputPort> OpenXTestInput(std::string& error);

// Absolute 0..65535 to a pixel of a `pixels`-wide axis: floor(d * pixels / 65536), as Windows maps it.
int AbsoluteToPixel(int32_t d, int pixels);

}  // namespace qvx
