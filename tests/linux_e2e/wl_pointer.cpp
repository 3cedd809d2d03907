// Moves and clicks the pointer of a wlroots compositor, as a user's mouse would, through the same
// virtual pointer the server injects with: for a test to open a tray host's menu and choose in it.
// A key step presses and lets go a key of a virtual keyboard of the tool's own, as a user's keyboard
// would: keys the server never sends (Space, Return), to the focused window.
// usage: qvx_wl_pointer WIDTH HEIGHT STEP...   STEP: X,Y (a move), left, right, key:space,
// key:return, or a pause in ms (+MS); pixels of a desktop of WIDTH x HEIGHT at (0, 0).
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/input_port.h"
#include "platform/linux/wlr_input.h"
#include "platform/linux/wlr_requests.h"
#include "virtual-keyboard-unstable-v1-client.h"

namespace {

// The middle of pixel P of SIZE in 0..65535, which floor(v * SIZE / 65536) maps back to P.
int32_t Absolute(long p, long size) { return static_cast<int32_t>((2 * p + 1) * 65536 / (2 * size)); }

uint32_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

// A virtual keyboard with the "us" keymap on the compositor's first seat.
class Keyboard {
 public:
  bool Open(std::string& error) {
    std::unique_ptr<qvx::WlrKeyboard> keymap = qvx::WlrKeyboard::Create(error);
    if (!keymap) return false;
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) {
      error = "no Wayland compositor answers";
      return false;
    }
    registry_ = wl_display_get_registry(display_);
    static const wl_registry_listener kListener{
        [](void* self, wl_registry* r, uint32_t name, const char* interface, uint32_t) {
          auto& k = *static_cast<Keyboard*>(self);
          if (std::string(interface) == wl_seat_interface.name && k.seat_ == nullptr) {
            k.seat_ = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
          } else if (std::string(interface) == zwp_virtual_keyboard_manager_v1_interface.name) {
            k.manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(r, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
          }
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry_, &kListener, this);
    if (wl_display_roundtrip(display_) < 0 || seat_ == nullptr || manager_ == nullptr) {
      error = "the compositor offers no virtual keyboard";
      return false;
    }
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);
    const std::string text = keymap->KeymapText();
    const int fd = memfd_create("qvx-wl-pointer-keymap", MFD_CLOEXEC);
    if (fd < 0) {
      error = "keymap file";
      return false;
    }
    if (::write(fd, text.c_str(), text.size() + 1) != static_cast<ssize_t>(text.size() + 1)) {
      close(fd);
      error = "keymap file";
      return false;
    }
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(text.size() + 1));
    close(fd);
    if (wl_display_roundtrip(display_) < 0) {
      error = "the compositor refused the virtual keyboard";
      return false;
    }
    return true;
  }
  void Press(uint32_t key) {
    zwp_virtual_keyboard_v1_key(keyboard_, NowMs(), key, WL_KEYBOARD_KEY_STATE_PRESSED);
    wl_display_roundtrip(display_);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    zwp_virtual_keyboard_v1_key(keyboard_, NowMs(), key, WL_KEYBOARD_KEY_STATE_RELEASED);
    wl_display_roundtrip(display_);
  }
  ~Keyboard() {
    if (keyboard_ != nullptr) zwp_virtual_keyboard_v1_destroy(keyboard_);
    if (manager_ != nullptr) zwp_virtual_keyboard_manager_v1_destroy(manager_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) {
      wl_display_roundtrip(display_);
      wl_display_disconnect(display_);
    }
  }

 private:
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace qvx;
  if (argc < 4) {
    std::fprintf(stderr, "usage: qvx_wl_pointer WIDTH HEIGHT STEP...\n");
    return 2;
  }
  const long width = std::strtol(argv[1], nullptr, 10);
  const long height = std::strtol(argv[2], nullptr, 10);
  std::string error;
  std::unique_ptr<InputPort> input = OpenWlrInput(error);
  if (!input) {
    std::fprintf(stderr, "qvx_wl_pointer: %s\n", error.c_str());
    return 1;
  }
  Keyboard keyboard;
  bool keyboardOpen = false;
  int32_t x = 0, y = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string step = argv[i];
    if (step == "key:space" || step == "key:return") {
      if (!keyboardOpen && !keyboard.Open(error)) {
        std::fprintf(stderr, "qvx_wl_pointer: %s\n", error.c_str());
        return 1;
      }
      keyboardOpen = true;
      keyboard.Press(step == "key:space" ? KEY_SPACE : KEY_ENTER);
    } else if (step == "left" || step == "right") {
      const bool left = step == "left";
      input->SendMouse(mouse_flags::kAbsolute | (left ? mouse_flags::kLeftDown : mouse_flags::kRightDown), x, y);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      input->SendMouse(mouse_flags::kAbsolute | (left ? mouse_flags::kLeftUp : mouse_flags::kRightUp), x, y);
    } else if (step[0] == '+') {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(step.c_str() + 1, nullptr, 10)));
    } else if (const std::size_t comma = step.find(','); comma != std::string::npos) {
      x = Absolute(std::strtol(step.c_str(), nullptr, 10), width);
      y = Absolute(std::strtol(step.c_str() + comma + 1, nullptr, 10), height);
      input->SendMouse(mouse_flags::kMove | mouse_flags::kAbsolute, x, y);
    } else {
      std::fprintf(stderr, "qvx_wl_pointer: no such step: %s\n", step.c_str());
      return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return 0;
}
