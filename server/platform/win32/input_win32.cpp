// Synthesised input on Windows: one SendInput call per absolute mouse event, keybd_event per key, as
// the desktop's own input stream carries them to whatever window is under the pointer or focused.
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_ports.h"

namespace qvx::win32 {
namespace {

class Win32InputPort final : public InputPort {
 public:
  void SendMouse(uint32_t flags, int32_t dx, int32_t dy) override {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = dx;
    input.mi.dy = dy;
    input.mi.dwFlags = flags;
    if (::SendInput(1, &input, sizeof(input)) != 1) TraceFailure("SendInput", ::GetLastError());
  }

  void SendKey(uint8_t virtualKey, uint8_t scanCode, uint32_t flags) override {
    ::keybd_event(virtualKey, scanCode, flags, 0);
  }

  uint32_t GetDoubleClickTime() override { return ::GetDoubleClickTime(); }
  void SetDoubleClickTime(uint32_t ms) override { ::SetDoubleClickTime(ms); }
};

}  // namespace

std::unique_ptr<InputPort> MakeInputPort() { return std::make_unique<Win32InputPort>(); }

}  // namespace qvx::win32
