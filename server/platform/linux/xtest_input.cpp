#include "platform/linux/xtest_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <mutex>

#include "platform/linux/key_table.h"

namespace qvx {
namespace {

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
  return std::make_unique<XTestInput>(display);
}

}  // namespace qvx
