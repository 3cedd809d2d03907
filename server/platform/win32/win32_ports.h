// The Windows implementations of the ports that have no factory in the portable headers: input,
// the desktop and the start-with-Windows entry. The shell composes them with the core.
#pragma once

#include <memory>

#include "platform/autorun_port.h"
#include "platform/desktop_port.h"
#include "platform/input_port.h"

namespace qvx::win32 {

// SendInput for the absolute mouse events, keybd_event for the keys.
std::unique_ptr<InputPort> MakeInputPort();
// FindWindowA, GetForegroundWindow, PostMessageA, ShellExecuteA, GetCursorPos, GetSystemMetrics.
std::unique_ptr<DesktopPort> MakeDesktopPort();
// The value "Velmora Server" under HKLM\Software\Microsoft\Windows\CurrentVersion\Run, in the
// registry view of a 32-bit program.
std::unique_ptr<AutoRunPort> MakeAutoRunPort();

// The Run key's place, for the tests that look at it from outside.
inline constexpr const char* kRunSubKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kAutoRunValueName = "Velmora Server";

}  // namespace qvx::win32
