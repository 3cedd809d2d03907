// The uinput input sink: a virtual device with absolute X and Y over 0..65535, the left and right
// buttons and the keys of the key table, which works under X11 and Wayland alike. Kept in three
// pieces so each can be tested without /dev/uinput: pure encoders from the engine's events to evdev
// events, the device set-up (each ioctl through a small control interface), and the writer.
#pragma once

#include <linux/uinput.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/input_port.h"

namespace qvx {

inline constexpr int32_t kUinputAxisMax = 65535;
inline constexpr const char* kUinputDeviceName = "QVX whiteboard";

// One absolute mouse event: the move first, then the buttons, then one SYN_REPORT, in the order in
// which SendInput applies its flags. Nothing for flags that ask for nothing.
std::vector<input_event> EncodeMouse(uint32_t flags, int32_t dx, int32_t dy);
// One key event and its SYN_REPORT; nothing for a key the table does not hold.
std::vector<input_event> EncodeKey(uint8_t virtualKey, uint32_t flags);
// Every EV_KEY code the device registers: the two buttons and the table's keys.
std::vector<uint16_t> RegisteredKeyCodes();

// The ioctls the set-up makes, each returning 0 or the errno of its failure.
class UinputControl {
 public:
  virtual ~UinputControl() = default;
  virtual int SetBit(unsigned long request, int bit) = 0;  // UI_SET_EVBIT, UI_SET_KEYBIT, UI_SET_ABSBIT
  virtual int Setup(const uinput_setup& setup) = 0;        // UI_DEV_SETUP
  virtual int AbsSetup(const uinput_abs_setup& abs) = 0;   // UI_ABS_SETUP
  virtual int Create() = 0;                                // UI_DEV_CREATE
};

// Registers the device's events and creates it; 0, or the errno of the first call that failed.
int SetUpUinputDevice(UinputControl& control);

// The control on a file descriptor (ENOTTY on anything but /dev/uinput).
class FdUinputControl final : public UinputControl {
 public:
  explicit FdUinputControl(int fd) : fd_(fd) {}
  int SetBit(unsigned long request, int bit) override;
  int Setup(const uinput_setup& setup) override;
  int AbsSetup(const uinput_abs_setup& abs) override;
  int Create() override;

 private:
  int fd_;
};

// Writes the encoded events to `fd` (not owned); the double-click time is held here, as the
// system's is for the injector (the desktop's own setting is not ours to change on Linux).
class UinputInputPort final : public InputPort {
 public:
  explicit UinputInputPort(int fd) : fd_(fd) {}
  void SendMouse(uint32_t flags, int32_t dx, int32_t dy) override;
  void SendKey(uint8_t virtualKey, uint8_t scanCode, uint32_t flags) override;
  uint32_t GetDoubleClickTime() override;
  void SetDoubleClickTime(uint32_t ms) override;

 private:
  void Write(const std::vector<input_event>& events);

  int fd_;
  std::atomic<uint32_t> doubleClickTime_{500};
};

// Opens `path` (normally /dev/uinput) and creates the device; null, with the reason in `error`,
// when it cannot. The device is destroyed with the port.
std::unique_ptr<InputPort> OpenUinputInput(const std::string& path, std::string& error);

}  // namespace qvx
