// The process as a whole: its priority, the one copy that may run, the user's language, and the end
// that skips every exit step. Windows: SetPriorityClass, the named mutex "QVX_Server_20070625",
// GetUserDefaultLangID, ExitProcess. Linux: setpriority, a lock held with flock on a file in
// $XDG_RUNTIME_DIR, the locale variables, _exit.
#pragma once

#include <cstdint>
#include <string>

namespace qvx {

// What a claim of the single instance found. `why` is for a person: the other copy (with its process
// id where it is known), or why no claim could be made.
struct InstanceClaim {
  enum class Result : uint8_t { Claimed, AnotherCopyRuns, Refused };
  Result result = Result::Claimed;
  std::string why;
};

class ProcessPort {
 public:
  virtual ~ProcessPort() = default;
  // Best effort: a process that may not raise its priority keeps the one it has.
  virtual void RaisePriority() = 0;
  // AnotherCopyRuns when another copy of the program holds the claim. Refused when no claim can be
  // made where copies would meet (Linux: no private folder for the lock, or a lock that cannot be
  // taken): the program must not run then, or two copies would inject every contact twice.
  virtual InstanceClaim ClaimSingleInstance() = 0;
  virtual uint16_t UserDefaultLanguageId() = 0;
  // Ends the process at once with `status`, without the exit sequence. Does not return.
  [[noreturn]] virtual void ExitNow(int status) = 0;
};

// The platform's, one for the whole process.
ProcessPort& SystemProcess();

}  // namespace qvx
