// Synthesised input for the whole desktop: one absolute mouse event, one key event, and the
// double-click time. Windows: SendInput, keybd_event. Linux: uinput, XTest, or a log of the events.
#pragma once

#include <cstdint>

namespace qvx {

namespace mouse_flags {
inline constexpr uint32_t kMove = 0x0001;
inline constexpr uint32_t kLeftDown = 0x0002;
inline constexpr uint32_t kLeftUp = 0x0004;
inline constexpr uint32_t kRightDown = 0x0008;
inline constexpr uint32_t kRightUp = 0x0010;
// dx, dy span the virtual desktop (every monitor) rather than the primary screen.
inline constexpr uint32_t kVirtualDesk = 0x4000;
inline constexpr uint32_t kAbsolute = 0x8000;
}  // namespace mouse_flags

namespace key_flags {
inline constexpr uint32_t kExtendedKey = 0x0001;
inline constexpr uint32_t kKeyUp = 0x0002;
}  // namespace key_flags

class InputPort {
 public:
  virtual ~InputPort() = default;
  // dx, dy in absolute pointer units, 0..65535 across the primary screen, or across the virtual
  // desktop with kVirtualDesk.
  virtual void SendMouse(uint32_t flags, int32_t dx, int32_t dy) = 0;
  virtual void SendKey(uint8_t virtualKey, uint8_t scanCode, uint32_t flags) = 0;
  virtual uint32_t GetDoubleClickTime() = 0;
  virtual void SetDoubleClickTime(uint32_t ms) = 0;
};

}  // namespace qvx
