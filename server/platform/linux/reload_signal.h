// SIGHUP asks the Linux server to reload its settings, as the reload message does on Windows. The
// handler only sets a flag; the main loop takes it and reloads outside the signal's context.
#pragma once

namespace qvx {

// Installs the handler; false when the system refuses it. Safe to call more than once.
bool InstallReloadSignalHandler();

// True once for any number of SIGHUPs since the previous call, which clears the request.
bool TakeReloadRequest();

}  // namespace qvx
