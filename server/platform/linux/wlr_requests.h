// The requests the wlr input sink sends, as plain values, and the encoders that turn the engine's
// events into them: kept apart from the connection so each can be checked without a compositor.
// A virtual pointer moves the seat's one cursor with absolute motion over the whole output layout;
// a virtual keyboard needs a keymap before its first key, and the compositor derives no modifier
// state from its keys, so the keyboard keeps an xkb state of its own and sends the modifiers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace qvx {

// motion_absolute's extent: x / 65536 of the layout, so that floor(v * width / 65536) is the pixel,
// as the uinput device's 0..65535 axes give it.
inline constexpr uint32_t kWlrAbsoluteExtent = 65536;

struct WlrRequest {
  enum class Kind : uint8_t {
    MotionAbsolute,  // x, y, x_extent, y_extent
    Button,          // evdev button, wl_pointer button state
    Frame,
    Key,        // evdev key, wl_keyboard key state
    Modifiers,  // depressed, latched, locked, group
  };
  Kind kind;
  std::array<uint32_t, 4> args{};
  bool operator==(const WlrRequest&) const = default;
};

void PrintTo(const WlrRequest& request, std::ostream* os);

// One absolute mouse event: the move, then the buttons, then one frame, in the order in which
// SendInput applies its flags; nothing for flags that ask for nothing. The requests are the same
// with or without kVirtualDesk: the pointer spans the layout of every output, as uinput's does.
std::vector<WlrRequest> EncodeWlrMouse(uint32_t flags, int32_t dx, int32_t dy);

// The virtual keyboard's keymap ("us", from the system's xkb rules) and its modifier state.
class WlrKeyboard {
 public:
  // Null, with the reason in `error`, when xkb cannot build the keymap.
  static std::unique_ptr<WlrKeyboard> Create(std::string& error);
  ~WlrKeyboard();
  WlrKeyboard(const WlrKeyboard&) = delete;
  WlrKeyboard& operator=(const WlrKeyboard&) = delete;

  // The keymap in the text format of the keymap request (without its closing NUL).
  std::string KeymapText() const;
  xkb_keymap* keymap() const { return keymap_; }

  // The key request of one key event, followed by a modifiers request when the key changed them;
  // nothing for a key the table does not hold.
  std::vector<WlrRequest> EncodeKey(uint8_t virtualKey, uint32_t flags);

 private:
  WlrKeyboard(xkb_context* context, xkb_keymap* keymap, xkb_state* state);
  std::array<uint32_t, 4> Modifiers() const;

  xkb_context* context_;
  xkb_keymap* keymap_;
  xkb_state* state_;
  std::array<uint32_t, 4> sent_{};  // what the compositor was told last (nothing held at first)
};

}  // namespace qvx
