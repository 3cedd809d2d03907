// Starting a companion program on Linux: posix_spawn of the file with its parameters as one
// argument, nothing waiting for it; the children are reaped by the system (SIGCHLD ignored), so a
// started program never stays a zombie of the server.
#pragma once

#include <string>

namespace qvx {

// False when the program could not be started (the caller stays silent about it).
bool SpawnProgram(const std::string& file, const std::string& parameters);

// Once at start, before any program is started.
void ReapChildrenAutomatically();

}  // namespace qvx
