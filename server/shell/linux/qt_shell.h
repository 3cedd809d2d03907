// The Linux desktop program's shell on Qt 6 Widgets: it runs the server core in a QApplication,
// renders what the core asks through ShellPort (tray icon, popup menu, message boxes, about box,
// notice, hold indicator, calibration display) and forwards the toolkit's events to the core.
#pragma once

#include "shell/linux/server_parts.h"
#include "shell/linux/signal_bridge.h"

namespace qvx {

// Runs the dialog until it ends; the program's exit status. The signals come through the bridge's
// descriptor when it has one (opened before the toolkit starts a thread), else its flags are polled.
int RunDesktopServer(int& argc, char** argv, const ServerParts& parts, SignalBridge& signalBridge);

}  // namespace qvx
