// Starting with the system: the value "Velmora Server" under the Run key on Windows (the 32-bit
// registry view), an XDG autostart entry in the user's autostart folder on Linux.
#pragma once

#include <string>

namespace qvx {

class AutoRunPort {
 public:
  virtual ~AutoRunPort() = default;
  // Whether the program is registered now (start-up only tests that the entry exists).
  virtual bool IsRegistered() = 0;
  // Registers `command`, the program's path in double quotes; false when it was refused.
  virtual bool Register(const std::string& command) = 0;
  // False when the entry could not be removed (one that is already absent counts as removed).
  virtual bool Unregister() = 0;
};

}  // namespace qvx
