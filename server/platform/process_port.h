// The process as a whole: its priority, the one copy that may run, the user's language, and the end
// that skips every exit step. Windows: SetPriorityClass, the named mutex "QVX_Server_20070625",
// GetUserDefaultLangID, ExitProcess. Linux: setpriority, a lock held with flock on a file in
// $XDG_RUNTIME_DIR, the locale variables, _exit.
#pragma once

#include <cstdint>

namespace qvx {

class ProcessPort {
 public:
  virtual ~ProcessPort() = default;
  // Best effort: a process that may not raise its priority keeps the one it has.
  virtual void RaisePriority() = 0;
  // False when another copy of the program holds the claim; true also when the claim could not be
  // made for any other reason (the program then runs as the only copy).
  virtual bool ClaimSingleInstance() = 0;
  virtual uint16_t UserDefaultLanguageId() = 0;
  // Ends the process at once with `status`, without the exit sequence. Does not return.
  [[noreturn]] virtual void ExitNow(int status) = 0;
};

// The platform's, one for the whole process.
ProcessPort& SystemProcess();

}  // namespace qvx
