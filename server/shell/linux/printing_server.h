// The Linux program's shell without a display: the dialog's UI thread is the program's own loop,
// which runs the timers, the paints the worker asks for and the signals, and sleeps in between;
// what the dialog would show is printed.
#pragma once

#include "app/effect_log.h"
#include "shell/linux/server_parts.h"
#include "shell/linux/signal_bridge.h"

namespace qvx {

// Runs the dialog until it ends; the program's exit status.
int RunPrintingServer(const ServerParts& parts, EffectLog& log, SignalBridge& signalBridge);

}  // namespace qvx
