#include "server_notifier_win32.h"

namespace qvx::win32 {

HWND FindServerWindow() {
  const DWORD self = ::GetCurrentProcessId();
  for (HWND window = ::FindWindowExA(nullptr, nullptr, nullptr, kServerWindowTitle); window != nullptr;
       window = ::FindWindowExA(nullptr, window, nullptr, kServerWindowTitle)) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != self) return window;
  }
  return nullptr;
}

ServerNotifier::Status ServerWindowNotifier::RequestReload() {
  HWND server = FindServerWindow();
  if (server == nullptr) return Status::NoServer;
  return ::PostMessageA(server, kReloadSettingsMessage, 0, 0) ? Status::Reloaded : Status::Failed;
}

}  // namespace qvx::win32
