// The desktop around the server: the drawing program's windows and the message posted to it, the
// programs the server starts, the cursor and the screen. Windows: FindWindowA, GetForegroundWindow,
// PostMessageA, ShellExecuteA, GetCursorPos, EnumDisplayMonitors. Linux: the window manager's client
// list and client messages on X11, posix_spawn, the toolkit's cursor and screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/monitors.h"

namespace qvx {

class DesktopPort {
 public:
  using Window = uintptr_t;  // 0: no window
  static constexpr int kShowHidden = 0;  // SW_HIDE
  static constexpr int kShowNormal = 5;  // SW_SHOW

  virtual ~DesktopPort() = default;
  // A top-level window of this class, any title; 0 when there is none.
  virtual Window FindWindowByClass(const char* className) = 0;
  // A top-level window with this title, any class; 0 when there is none.
  virtual Window FindWindowByTitle(const char* title) = 0;
  virtual Window GetForegroundWindow() = 0;
  // Posts the message and returns at once; the result is not used.
  virtual void PostMessage(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
  // Starts `file` with `parameters` (may be empty) and the show command; nothing waits for it and a
  // failure is silent.
  virtual void StartProgram(const std::string& file, const std::string& parameters, int showCommand) = 0;
  virtual void GetCursorPos(int32_t& x, int32_t& y) = 0;
  // False where the cursor's position cannot be known (a Wayland session): what stands at the pen
  // is then placed from where the pen was injected.
  virtual bool CanReadCursor() { return true; }
  // Every monitor in device pixels on the desktop's coordinates, the primary first, the others in
  // any order.
  virtual std::vector<Monitor> GetMonitors() = 0;
};

}  // namespace qvx
