// The wlr input sink without a compositor: the requests each engine event becomes, the modifier
// state the keyboard reports (the compositor derives none from a virtual keyboard's keys), and the
// keymap it sends holding every key the table emits.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <vector>

#include "platform/input_port.h"
#include "platform/linux/key_table.h"
#include "platform/linux/wlr_requests.h"

namespace qvx {
namespace {

using Kind = WlrRequest::Kind;
using namespace mouse_flags;

WlrRequest Motion(uint32_t x, uint32_t y) { return {Kind::MotionAbsolute, {x, y, 65536, 65536}}; }
WlrRequest Button(uint32_t button, uint32_t state) { return {Kind::Button, {button, state, 0, 0}}; }
WlrRequest Key(uint32_t key, uint32_t state) { return {Kind::Key, {key, state, 0, 0}}; }
WlrRequest Mods(uint32_t depressed) { return {Kind::Modifiers, {depressed, 0, 0, 0}}; }
const WlrRequest Frame{Kind::Frame, {}};

struct MouseCase {
  const char* name;
  uint32_t flags;
  int32_t dx, dy;
  std::vector<WlrRequest> expected;
};

TEST(WlrMouse, EachEventIsTheMoveThenTheButtonsThenOneFrame) {
  const MouseCase cases[] = {
      {"tap down", kAbsolute | kMove | kLeftDown, 16384, 16320, {Motion(16384, 16320), Button(BTN_LEFT, 1), Frame}},
      {"tap up, no move", kAbsolute | kLeftUp, 16384, 16320, {Button(BTN_LEFT, 0), Frame}},
      {"drag", kAbsolute | kMove, 49088, 32767, {Motion(49088, 32767), Frame}},
      {"right click", kAbsolute | kMove | kRightDown | kRightUp, 32768, 49088,
       {Motion(32768, 49088), Button(BTN_RIGHT, 1), Button(BTN_RIGHT, 0), Frame}},
      // The pointer spans every output already, as the uinput device does.
      {"virtual desk", kAbsolute | kVirtualDesk | kMove | kLeftDown, 65535, 0,
       {Motion(65535, 0), Button(BTN_LEFT, 1), Frame}},
      {"a negative stays at the edge", kAbsolute | kMove, -3, 70000, {Motion(0, 65535), Frame}},
      {"nothing asked", kAbsolute, 100, 100, {}},
  };
  for (const MouseCase& c : cases) EXPECT_EQ(EncodeWlrMouse(c.flags, c.dx, c.dy), c.expected) << c.name;
}

struct KeyStep {
  uint8_t virtualKey;
  uint32_t flags;
  std::vector<WlrRequest> expected;
};

class WlrKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    keyboard_ = WlrKeyboard::Create(error);
    ASSERT_NE(keyboard_, nullptr) << error;
  }
  void Play(const std::vector<KeyStep>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(keyboard_->EncodeKey(steps[i].virtualKey, steps[i].flags), steps[i].expected) << "step " << i;
    }
  }
  std::unique_ptr<WlrKeyboard> keyboard_;
};

// xkb's real modifiers in order Shift, Lock, Control: Control is mask 4.
constexpr uint32_t kControlMask = 4;

TEST_F(WlrKeys, CtrlChordCarriesTheModifiersAndAPlainKeyNone) {
  Play({
      {0x25, 0, {Key(KEY_LEFT, 1)}},
      {0x25, key_flags::kKeyUp, {Key(KEY_LEFT, 0)}},
      {0x11, 0, {Key(KEY_LEFTCTRL, 1), Mods(kControlMask)}},
      {0x53, 0, {Key(KEY_S, 1)}},
      {0x53, key_flags::kKeyUp, {Key(KEY_S, 0)}},
      {0x11, key_flags::kKeyUp, {Key(KEY_LEFTCTRL, 0), Mods(0)}},
  });
}

TEST_F(WlrKeys, AKeyTheTableLacksSendsNothingAndChangesNoState) {
  Play({
      {0x41, 0, {}},  // 'A': the engine never sends it
      {0x11, 0, {Key(KEY_LEFTCTRL, 1), Mods(kControlMask)}},
      {0x10, 0, {}},  // Shift: not in the table either, so the mask stays Control alone
      {0x11, key_flags::kKeyUp, {Key(KEY_LEFTCTRL, 0), Mods(0)}},
  });
}

TEST_F(WlrKeys, TheKeymapPutsEveryTableKeysKeysymOnItsEvdevCode) {
  // The keymap travels as text: read back as the compositor and its clients read it.
  const std::string text = keyboard_->KeymapText();
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* sent = xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                XKB_KEYMAP_COMPILE_NO_FLAGS);
  ASSERT_NE(sent, nullptr);
  for (const KeyMapping& key : KeyTable()) {
    const xkb_keysym_t* syms = nullptr;
    const int n = xkb_keymap_key_get_syms_by_level(sent, key.evdevCode + 8u, 0, 0, &syms);
    ASSERT_EQ(n, 1) << "evdev " << key.evdevCode;
    EXPECT_EQ(syms[0], key.keysym) << "evdev " << key.evdevCode;
  }
  xkb_keymap_unref(sent);
  xkb_context_unref(context);
}

}  // namespace
}  // namespace qvx
