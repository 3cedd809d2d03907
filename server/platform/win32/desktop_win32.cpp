// The desktop on Windows: the drawing program's windows found by class and title, the message posted
// to it, programs started through the shell, the cursor and the monitors.
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_ports.h"

#include <shellapi.h>

namespace qvx::win32 {
namespace {

DesktopPort::Window FromHwnd(HWND window) { return reinterpret_cast<DesktopPort::Window>(window); }
HWND ToHwnd(DesktopPort::Window window) { return reinterpret_cast<HWND>(window); }

class Win32DesktopPort final : public DesktopPort {
 public:
  Window FindWindowByClass(const char* className) override { return FromHwnd(::FindWindowA(className, nullptr)); }
  Window FindWindowByTitle(const char* title) override { return FromHwnd(::FindWindowA(nullptr, title)); }
  Window GetForegroundWindow() override { return FromHwnd(::GetForegroundWindow()); }

  void PostMessage(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    ::PostMessageA(ToHwnd(window), message, wParam, lParam);
  }

  void StartProgram(const std::string& file, const std::string& parameters, int showCommand) override {
    // The Setting command names the verb "open" and hides the window; the drawing program is started
    // with the default verb, shown. A missing program fails silently, as the user sees it.
    const HINSTANCE result = ::ShellExecuteA(nullptr, showCommand == kShowHidden ? "open" : nullptr, file.c_str(),
                                             parameters.empty() ? nullptr : parameters.c_str(), nullptr, showCommand);
    const auto code = reinterpret_cast<INT_PTR>(result);
    if (code <= 32) TraceFailure("ShellExecuteA", static_cast<DWORD>(code));
  }

  void GetCursorPos(int32_t& x, int32_t& y) override {
    POINT point{};
    ::GetCursorPos(&point);
    x = point.x;
    y = point.y;
  }

  // In physical pixels: the program is aware of each monitor's scale (its manifest).
  std::vector<Monitor> GetMonitors() override {
    std::vector<Monitor> monitors;
    ::EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    if (monitors.empty()) {
      monitors.push_back(Monitor{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)});
    }
    return monitors;
  }

 private:
  static BOOL CALLBACK AddMonitor(HMONITOR handle, HDC, LPRECT, LPARAM data) {
    auto& monitors = *reinterpret_cast<std::vector<Monitor>*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetMonitorInfoA(handle, &info)) return TRUE;
    const RECT& r = info.rcMonitor;
    const Monitor m{r.left, r.top, r.right - r.left, r.bottom - r.top};
    // The primary first, as the port promises.
    if ((info.dwFlags & MONITORINFOF_PRIMARY) != 0) {
      monitors.insert(monitors.begin(), m);
    } else {
      monitors.push_back(m);
    }
    return TRUE;
  }
};

}  // namespace

std::unique_ptr<DesktopPort> MakeDesktopPort() { return std::make_unique<Win32DesktopPort>(); }

}  // namespace qvx::win32
