#include "platform/linux/wlr_input.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/linux/unique_fd.h"
#include "platform/linux/wlr_requests.h"
#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace qvx {
namespace {

// The compositor's clock for input: milliseconds of CLOCK_MONOTONIC, wrapping at 32 bits.
uint32_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

struct Globals {
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* pointerManager = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto& globals = *static_cast<Globals*>(data);
  const std::string_view which(interface);
  // Version 1 of each is all the sink uses: it runs on every compositor that has them at all.
  if (which == wl_seat_interface.name && globals.seat == nullptr) {
    globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (which == kWlrPointerManager && globals.pointerManager == nullptr) {
    globals.pointerManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  } else if (which == kWlrKeyboardManager && globals.keyboardManager == nullptr) {
    globals.keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

// The keymap as the protocol passes it: a sealed memory file holding the text and its NUL.
UniqueFd KeymapFile(const std::string& text, std::string& error) {
  UniqueFd fd{memfd_create("qvx-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING)};
  if (!fd.valid()) {
    error = std::string("keymap file: ") + std::strerror(errno);
    return UniqueFd{};
  }
  const char* data = text.c_str();
  size_t left = text.size() + 1;
  while (left > 0) {
    const ssize_t n = ::write(fd.get(), data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::string("keymap file: ") + std::strerror(errno);
      return UniqueFd{};
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  // The compositor maps it: sealed, it can neither change under the compositor nor be cut short.
  fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return fd;
}

class WlrInput final : public InputPort {
 public:
  WlrInput(wl_display* display, wl_registry* registry, Globals globals, std::unique_ptr<WlrKeyboard> keyboard)
      : display_(display), registry_(registry), globals_(globals), keyboard_(std::move(keyboard)) {
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals_.pointerManager, globals_.seat);
    keyboardDevice_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals_.keyboardManager, globals_.seat);
  }

  ~WlrInput() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // What the engine left held would stay held in the seat, and later motion would drag.
      if (leftDown_) Send(EncodeWlrMouse(mouse_flags::kLeftUp, 0, 0));
      if (rightDown_) Send(EncodeWlrMouse(mouse_flags::kRightUp, 0, 0));
      for (const uint8_t key : keysDown_) Send(keyboard_->EncodeKey(key, key_flags::kKeyUp));
      zwlr_virtual_pointer_v1_destroy(pointer_);
      zwp_virtual_keyboard_v1_destroy(keyboardDevice_);
      zwlr_virtual_pointer_manager_v1_destroy(globals_.pointerManager);
      zwp_virtual_keyboard_manager_v1_destroy(globals_.keyboardManager);
      wl_seat_destroy(globals_.seat);
      wl_registry_destroy(registry_);
      if (!lost_) wl_display_flush(display_);
    }
    wl_display_disconnect(display_);
  }
  WlrInput(const WlrInput&) = delete;
  WlrInput& operator=(const WlrInput&) = delete;

  // Sends the keymap and waits for the compositor's answer: a refusal (a protocol error) shows here
  // rather than at the first key. False, with the reason, when it came.
  bool Start(std::string& error) {
    const std::string text = keyboard_->KeymapText();
    UniqueFd keymap = KeymapFile(text, error);
    if (!keymap.valid()) return false;
    const auto size = static_cast<uint32_t>(text.size() + 1);
    // The request carries a duplicate of the descriptor: ours is closed on return.
    zwp_virtual_keyboard_v1_keymap(keyboardDevice_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, keymap.get(), size);
    if (wl_display_roundtrip(display_) < 0) {
      error = "the compositor refused the virtual pointer or keyboard (" + DisplayError() + ")";
      return false;
    }
    return true;
  }

  void SendMouse(uint32_t flags, int32_t dx, int32_t dy) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if ((flags & mouse_flags::kLeftDown) != 0) leftDown_ = true;
    if ((flags & mouse_flags::kLeftUp) != 0) leftDown_ = false;
    if ((flags & mouse_flags::kRightDown) != 0) rightDown_ = true;
    if ((flags & mouse_flags::kRightUp) != 0) rightDown_ = false;
    Send(EncodeWlrMouse(flags, dx, dy));
  }

  void SendKey(uint8_t virtualKey, uint8_t, uint32_t flags) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<WlrRequest> requests = keyboard_->EncodeKey(virtualKey, flags);
    if (requests.empty()) return;
    std::erase(keysDown_, virtualKey);
    if ((flags & key_flags::kKeyUp) == 0) keysDown_.push_back(virtualKey);
    Send(requests);
  }

  uint32_t GetDoubleClickTime() override { return doubleClickTime_.load(std::memory_order_relaxed); }
  void SetDoubleClickTime(uint32_t ms) override { doubleClickTime_.store(ms, std::memory_order_relaxed); }

 private:
  std::string DisplayError() const {
    const int e = wl_display_get_error(display_);
    if (e != EPROTO) return std::strerror(e);
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    const uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
    return std::string("protocol error ") + std::to_string(code) + " on " +
           (interface != nullptr ? interface->name : "?");
  }

  // Mutex held. A compositor gone (or one that broke the connection) costs one line on stderr;
  // every later event is dropped without a wait.
  void Send(const std::vector<WlrRequest>& requests) {
    if (requests.empty() || lost_) return;
    const uint32_t time = NowMs();
    for (const WlrRequest& r : requests) {
      switch (r.kind) {
        case WlrRequest::Kind::MotionAbsolute:
          zwlr_virtual_pointer_v1_motion_absolute(pointer_, time, r.args[0], r.args[1], r.args[2], r.args[3]);
          break;
        case WlrRequest::Kind::Button:
          zwlr_virtual_pointer_v1_button(pointer_, time, r.args[0], r.args[1]);
          break;
        case WlrRequest::Kind::Frame:
          zwlr_virtual_pointer_v1_frame(pointer_);
          break;
        case WlrRequest::Kind::Key:
          zwp_virtual_keyboard_v1_key(keyboardDevice_, time, r.args[0], r.args[1]);
          break;
        case WlrRequest::Kind::Modifiers:
          zwp_virtual_keyboard_v1_modifiers(keyboardDevice_, r.args[0], r.args[1], r.args[2], r.args[3]);
          break;
      }
    }
    Flush();
    Drain();
    if (wl_display_get_error(display_) != 0) {
      lost_ = true;
      std::fprintf(stderr, "qvx_server: wlr: the connection to the compositor is lost (%s): no more input\n",
                   DisplayError().c_str());
    }
  }

  // The socket takes the events at once unless the compositor stopped reading: then a short wait,
  // and what is still unsent waits for the next event (libwayland keeps it).
  void Flush() {
    if (wl_display_flush(display_) >= 0 || errno != EAGAIN) return;
    pollfd out{wl_display_get_fd(display_), POLLOUT, 0};
    if (poll(&out, 1, 20) > 0) wl_display_flush(display_);
  }

  // Reads and dispatches what the compositor sent, without waiting, so its side never fills.
  void Drain() {
    while (wl_display_prepare_read(display_) != 0) {
      if (wl_display_dispatch_pending(display_) < 0) return;
    }
    pollfd in{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&in, 1, 0) > 0) {
      wl_display_read_events(display_);
    } else {
      wl_display_cancel_read(display_);
    }
    wl_display_dispatch_pending(display_);
  }

  std::mutex mutex_;
  wl_display* display_;
  wl_registry* registry_;
  Globals globals_;
  std::unique_ptr<WlrKeyboard> keyboard_;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
  zwp_virtual_keyboard_v1* keyboardDevice_ = nullptr;
  bool lost_ = false;
  bool leftDown_ = false;
  bool rightDown_ = false;
  std::vector<uint8_t> keysDown_;
  std::atomic<uint32_t> doubleClickTime_{500};
};

}  // namespace

bool OffersWlrInput(const std::set<std::string>& globals) {
  return globals.count(kWlrPointerManager) != 0 && globals.count(kWlrKeyboardManager) != 0;
}

std::unique_ptr<InputPort> OpenWlrInput(std::string& error) {
  std::unique_ptr<WlrKeyboard> keyboard = WlrKeyboard::Create(error);
  if (!keyboard) return nullptr;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    error = "no Wayland compositor answers";
    return nullptr;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  const bool answered = wl_display_roundtrip(display) >= 0;
  const char* missing = !answered                            ? "an answer"
                        : globals.pointerManager == nullptr  ? kWlrPointerManager
                        : globals.keyboardManager == nullptr ? kWlrKeyboardManager
                        : globals.seat == nullptr            ? "wl_seat"
                                                             : nullptr;
  if (missing != nullptr) {
    error = std::string("the compositor offers no ") + missing;
    if (globals.pointerManager != nullptr) zwlr_virtual_pointer_manager_v1_destroy(globals.pointerManager);
    if (globals.keyboardManager != nullptr) zwp_virtual_keyboard_manager_v1_destroy(globals.keyboardManager);
    if (globals.seat != nullptr) wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return nullptr;
  }
  auto port = std::make_unique<WlrInput>(display, registry, globals, std::move(keyboard));
  if (!port->Start(error)) return nullptr;
  return port;
}

}  // namespace qvx
