#include "platform/linux/xtest_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "common/debug_log.h"
#include "platform/linux/key_table.h"

namespace qvx {
namespace {

// The X server's own device behind every XTest event, whoever sent it.
constexpr const char* kXTestPointerName = "Virtual core XTEST pointer";

// A button pressed through XTest stays down when its sender dies (killed, crashed) before the
// release: later motion would drag. At start, every button the XTest device itself holds is let go
// (XInput 2 shows each device's own buttons); a button of a real device, which a user holds, is not.
void ReleaseButtonsHeldThroughXTest(::Display* display) {
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return;
  int major = 2, minor = 0;
  if (XIQueryVersion(display, &major, &minor) != Success) return;
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
  if (devices == nullptr) return;
  for (int d = 0; d < count; ++d) {
    const XIDeviceInfo& device = devices[d];
    if (device.use != XISlavePointer || device.name == nullptr || std::strcmp(device.name, kXTestPointerName) != 0) {
      continue;
    }
    for (int c = 0; c < device.num_classes; ++c) {
      if (device.classes[c]->type != XIButtonClass) continue;
      const auto* buttons = reinterpret_cast<const XIButtonClassInfo*>(device.classes[c]);
      const int bits = buttons->state.mask_len * 8;
      for (int button = 1; button <= buttons->num_buttons && button < bits; ++button) {
        if (!XIMaskIsSet(buttons->state.mask, button)) continue;
        QVX_DEBUG_LOG("xtest: button %d was left down: released", button);
        XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
      }
    }
  }
  XIFreeDeviceInfo(devices);
  XSync(display, False);
}

class XTestInput final : public InputPort {
 public:
  explicit XTestInput(::Display* display) : display_(display) {
    const int screen = DefaultScreen(display_);
    width_ = DisplayWidth(display_, screen);
    height_ = DisplayHeight(display_, screen);
  }
  ~XTestInput() override { XCloseDisplay(display_); }
  XTestInput(const XTestInput&) = delete;
  XTestInput& operator=(const XTestInput&) = delete;

  void SendMouse(uint32_t flags, int32_t dx, int32_t dy) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if ((flags & mouse_flags::kMove) != 0) {
      XTestFakeMotionEvent(display_, -1, AbsoluteToPixel(dx, width_), AbsoluteToPixel(dy, height_), CurrentTime);
    }
    if ((flags & mouse_flags::kLeftDown) != 0) XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
    if ((flags & mouse_flags::kLeftUp) != 0) XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    if ((flags & mouse_flags::kRightDown) != 0) XTestFakeButtonEvent(display_, Button3, True, CurrentTime);
    if ((flags & mouse_flags::kRightUp) != 0) XTestFakeButtonEvent(display_, Button3, False, CurrentTime);
    XFlush(display_);
  }

  void SendKey(uint8_t virtualKey, uint8_t, uint32_t flags) override {
    const KeyMapping* key = FindKey(virtualKey);
    if (key == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const KeyCode code = XKeysymToKeycode(display_, key->keysym);
    if (code == 0) return;  // not in this server's keymap: nothing to send, as for a refused injection
    XTestFakeKeyEvent(display_, code, (flags & key_flags::kKeyUp) != 0 ? False : True, CurrentTime);
    XFlush(display_);
  }

  uint32_t GetDoubleClickTime() override { return doubleClickTime_.load(std::memory_order_relaxed); }
  void SetDoubleClickTime(uint32_t ms) override { doubleClickTime_.store(ms, std::memory_order_relaxed); }

 private:
  std::mutex mutex_;
  ::Display* display_;
  int width_ = 0;
  int height_ = 0;
  std::atomic<uint32_t> doubleClickTime_{500};
};

}  // namespace

int AbsoluteToPixel(int32_t d, int pixels) {
  return static_cast<int>(static_cast<int64_t>(d) * pixels / 65536);
}

std::unique_ptr<InputPort> OpenXTestInput(std::string& error) {
  // Two threads use Xlib here (each connection behind its own lock); older Xlib needs this first.
  XInitThreads();
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    error = "cannot open the X display";
    return nullptr;
  }
  int event = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &errorBase, &major, &minor)) {
    XCloseDisplay(display);
    error = "the X display has no XTEST";
    return nullptr;
  }
  ReleaseButtonsHeldThroughXTest(display);
  return std::make_unique<XTestInput>(display);
}

}  // namespace qvx
