// The process on Windows: the high priority class, the named mutex that tells a second copy to end,
// the user's language, and ExitProcess.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>

#include "platform/process_port.h"
#include "platform/user_language.h"

namespace qvx {
namespace {

constexpr const char* kInstanceMutexName = "QVX_Server_20070625";

class Win32Process final : public ProcessPort {
 public:
  void RaisePriority() override { ::SetPriorityClass(::GetCurrentProcess(), HIGH_PRIORITY_CLASS); }

  InstanceClaim ClaimSingleInstance() override {
    // Not owned, and never closed: the system releases it with the process. A mutex that cannot be
    // made for another reason lets the program run, as the only copy it can know of.
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, kInstanceMutexName);
    const bool exists = ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (mutex != nullptr && exists) ::CloseHandle(mutex);
    if (exists) return {InstanceClaim::Result::AnotherCopyRuns, "another copy runs"};
    return {InstanceClaim::Result::Claimed, {}};
  }

  uint16_t UserDefaultLanguageId() override { return qvx::UserDefaultLanguageId(); }

  [[noreturn]] void ExitNow(int status) override {
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(status));
  }
};

}  // namespace

ProcessPort& SystemProcess() {
  static Win32Process process;
  return process;
}

}  // namespace qvx
