// Where the server's single-instance lock lives, for the server that takes it and for the settings
// program that looks for the server through it.
#pragma once

#include <optional>
#include <string>

namespace qvx {

// $XDG_RUNTIME_DIR, or without one a folder /tmp/qvx_server-UID that is ours alone (a directory,
// owned by us, no access for anyone else: in a shared /tmp another user could otherwise take the
// name first); created when missing. Nothing when no private folder can be had.
std::optional<std::string> PrivateRuntimeFolder();

// The lock file in that folder; nothing without one. It holds the locking server's process id.
std::optional<std::string> SingleInstanceLockPath();

}  // namespace qvx
