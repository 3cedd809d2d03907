#include "platform/linux/wlr_requests.h"

#include <linux/input-event-codes.h>
#include <wayland-client-protocol.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

#include "platform/input_port.h"
#include "platform/linux/key_table.h"

namespace qvx {
namespace {

// xkb's key codes are evdev's plus 8 (the X protocol's lowest key code); the wire carries evdev's.
constexpr uint32_t kXkbKeycodeOffset = 8;

WlrRequest Button(uint32_t button, wl_pointer_button_state state) {
  return {WlrRequest::Kind::Button, {button, static_cast<uint32_t>(state), 0, 0}};
}

const char* KindName(WlrRequest::Kind kind) {
  switch (kind) {
    case WlrRequest::Kind::MotionAbsolute: return "motion_absolute";
    case WlrRequest::Kind::Button: return "button";
    case WlrRequest::Kind::Frame: return "frame";
    case WlrRequest::Kind::Key: return "key";
    case WlrRequest::Kind::Modifiers: return "modifiers";
  }
  return "?";
}

}  // namespace

void PrintTo(const WlrRequest& request, std::ostream* os) {
  *os << KindName(request.kind) << "(" << request.args[0] << "," << request.args[1] << "," << request.args[2]
      << "," << request.args[3] << ")";
}

std::vector<WlrRequest> EncodeWlrMouse(uint32_t flags, int32_t dx, int32_t dy) {
  std::vector<WlrRequest> requests;
  if ((flags & mouse_flags::kMove) != 0) {
    // The engine keeps both in 0..65535; a stray negative must not wrap to the far edge.
    const auto axis = [](int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 65535 ? 65535 : v); };
    requests.push_back(
        {WlrRequest::Kind::MotionAbsolute, {axis(dx), axis(dy), kWlrAbsoluteExtent, kWlrAbsoluteExtent}});
  }
  if ((flags & mouse_flags::kLeftDown) != 0) requests.push_back(Button(BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED));
  if ((flags & mouse_flags::kLeftUp) != 0) requests.push_back(Button(BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED));
  if ((flags & mouse_flags::kRightDown) != 0) requests.push_back(Button(BTN_RIGHT, WL_POINTER_BUTTON_STATE_PRESSED));
  if ((flags & mouse_flags::kRightUp) != 0) requests.push_back(Button(BTN_RIGHT, WL_POINTER_BUTTON_STATE_RELEASED));
  if (!requests.empty()) requests.push_back({WlrRequest::Kind::Frame, {}});
  return requests;
}

std::unique_ptr<WlrKeyboard> WlrKeyboard::Create(std::string& error) {
  // Not the user's XKB_DEFAULT_* variables: the table's keys must be where this keymap puts them.
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (context == nullptr) {
    error = "xkb: no context";
    return nullptr;
  }
  const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) {
    xkb_context_unref(context);
    error = "xkb: cannot build the \"us\" keymap (are the xkb data files installed?)";
    return nullptr;
  }
  xkb_state* state = xkb_state_new(keymap);
  if (state == nullptr) {
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    error = "xkb: no state";
    return nullptr;
  }
  return std::unique_ptr<WlrKeyboard>(new WlrKeyboard(context, keymap, state));
}

WlrKeyboard::WlrKeyboard(xkb_context* context, xkb_keymap* keymap, xkb_state* state)
    : context_(context), keymap_(keymap), state_(state) {}

WlrKeyboard::~WlrKeyboard() {
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

std::string WlrKeyboard::KeymapText() const {
  char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (text == nullptr) return {};
  std::string result(text);
  std::free(text);
  return result;
}

std::array<uint32_t, 4> WlrKeyboard::Modifiers() const {
  return {xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
          xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE)};
}

std::vector<WlrRequest> WlrKeyboard::EncodeKey(uint8_t virtualKey, uint32_t flags) {
  const KeyMapping* key = FindKey(virtualKey);
  if (key == nullptr) return {};
  const bool up = (flags & key_flags::kKeyUp) != 0;
  std::vector<WlrRequest> requests{
      {WlrRequest::Kind::Key,
       {key->evdevCode,
        static_cast<uint32_t>(up ? WL_KEYBOARD_KEY_STATE_RELEASED : WL_KEYBOARD_KEY_STATE_PRESSED), 0, 0}}};
  xkb_state_update_key(state_, key->evdevCode + kXkbKeycodeOffset, up ? XKB_KEY_UP : XKB_KEY_DOWN);
  const std::array<uint32_t, 4> now = Modifiers();
  if (now != sent_) {
    sent_ = now;
    requests.push_back({WlrRequest::Kind::Modifiers, now});
  }
  return requests;
}

}  // namespace qvx
