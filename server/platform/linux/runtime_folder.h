// Where the server's single-instance lock lives, for the server that takes it and for the settings
// program that looks for the server through it.
#pragma once

#include <optional>
#include <string>

namespace qvx {

// $XDG_RUNTIME_DIR; without one a folder /tmp/qvx_server-UID that is ours alone (a directory, owned
// by us, no access for anyone else: in a shared /tmp another user could otherwise take the name
// first); where another user holds that name, a folder qvx_server-HOST of ours alone in the user's
// cache folder ($XDG_CACHE_HOME, else ~/.cache), named for the machine so that a home shared by
// several machines holds one lock for each. Folders are created when missing. Nothing when no
// private folder can be had, with `why` naming each folder refused and its fault.
std::optional<std::string> PrivateRuntimeFolder(std::string* why = nullptr);

// The lock file in that folder; nothing without one. It holds the locking server's process id.
std::optional<std::string> SingleInstanceLockPath(std::string* why = nullptr);

}  // namespace qvx
