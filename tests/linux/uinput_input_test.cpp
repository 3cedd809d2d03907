// The uinput sink without /dev/uinput: the device set-up recorded call by call, the stream of a tap,
// a drag and a key decoded from a pipe, and every code the encoders emit registered with the device
// (the kernel drops an unregistered key without a word).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/uinput.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "app/shortcut_actions.h"
#include "engine/contact_gestures.h"
#include "platform/linux/key_table.h"
#include "platform/linux/uinput_input.h"

namespace qvx {
namespace {

struct Ev {
  uint16_t type;
  uint16_t code;
  int32_t value;
  bool operator==(const Ev&) const = default;
};

void PrintTo(const Ev& e, std::ostream* os) { *os << "{" << e.type << "," << e.code << "," << e.value << "}"; }

constexpr Ev Syn{EV_SYN, SYN_REPORT, 0};

class RecordingControl final : public UinputControl {
 public:
  int SetBit(unsigned long request, int bit) override {
    calls.push_back(Name(request) + " " + std::to_string(bit));
    return FailAt("bit");
  }
  int Setup(const uinput_setup& setup) override {
    calls.push_back("setup bus " + std::to_string(setup.id.bustype) + " " + setup.name);
    return FailAt("setup");
  }
  int AbsSetup(const uinput_abs_setup& abs) override {
    calls.push_back("abs " + std::to_string(abs.code) + " " + std::to_string(abs.absinfo.minimum) + ".." +
                    std::to_string(abs.absinfo.maximum));
    return 0;
  }
  int Create() override {
    calls.push_back("create");
    return 0;
  }

  std::vector<std::string> calls;
  std::string failing;

 private:
  static std::string Name(unsigned long request) {
    if (request == UI_SET_EVBIT) return "evbit";
    if (request == UI_SET_KEYBIT) return "keybit";
    if (request == UI_SET_ABSBIT) return "absbit";
    return "?";
  }
  int FailAt(const std::string& what) const { return failing == what ? EPERM : 0; }
};

TEST(UinputSetup, RegistersTheEventsTheButtonsTheKeysAndBothAxesThenCreates) {
  RecordingControl control;
  ASSERT_EQ(SetUpUinputDevice(control), 0);
  std::vector<std::string> expected{"evbit 1", "evbit 3", "evbit 0", "keybit 272", "keybit 273"};
  for (const KeyMapping& key : KeyTable()) expected.push_back("keybit " + std::to_string(key.evdevCode));
  const std::vector<std::string> tail{"absbit 0", "absbit 1", "setup bus 6 QVX whiteboard", "abs 0 0..65535",
                                      "abs 1 0..65535", "create"};
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(control.calls, expected);
}

TEST(UinputSetup, StopsAtTheFirstFailingCallWithItsError) {
  RecordingControl control;
  control.failing = "setup";
  EXPECT_EQ(SetUpUinputDevice(control), EPERM);
  EXPECT_EQ(control.calls.back(), "setup bus 6 QVX whiteboard");
  EXPECT_TRUE(std::none_of(control.calls.begin(), control.calls.end(), [](const std::string& c) { return c == "create"; }));
}

TEST(UinputSetup, OnAPipeTheFirstIoctlFailsWithEnotty) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  FdUinputControl control(fds[1]);
  EXPECT_EQ(SetUpUinputDevice(control), ENOTTY);
  ::close(fds[0]);
  ::close(fds[1]);
}

// The sink writing into a pipe, its stream read back whole.
class UinputStream : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe2(fds_, O_NONBLOCK), 0);
  }
  void TearDown() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  std::vector<Ev> Read() {
    std::vector<Ev> events;
    input_event e{};
    while (::read(fds_[0], &e, sizeof(e)) == static_cast<ssize_t>(sizeof(e))) events.push_back({e.type, e.code, e.value});
    return events;
  }
  int writeEnd() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(UinputStream, ATapMovesThenPressesAndReleasesTheLeftButton) {
  UinputInputPort port(writeEnd());
  using namespace mouse_flags;
  port.SendMouse(kAbsolute | kMove | kLeftDown, 32768, 100);
  port.SendMouse(kAbsolute | kMove | kLeftUp, 32768, 100);
  EXPECT_EQ(Read(), (std::vector<Ev>{{EV_ABS, ABS_X, 32768}, {EV_ABS, ABS_Y, 100}, {EV_KEY, BTN_LEFT, 1}, Syn,
                                     {EV_ABS, ABS_X, 32768}, {EV_ABS, ABS_Y, 100}, {EV_KEY, BTN_LEFT, 0}, Syn}));
}

TEST_F(UinputStream, ADragReportsEachPositionAndTheRightButtonHasItsOwnCode) {
  UinputInputPort port(writeEnd());
  using namespace mouse_flags;
  port.SendMouse(kAbsolute | kMove | kLeftDown, 0, 0);
  port.SendMouse(kAbsolute | kMove, 65535, 40000);
  port.SendMouse(kAbsolute | kMove | kLeftUp, 65535, 40000);
  port.SendMouse(kAbsolute | kRightDown, 1, 1);  // no move flag: the axes stay where they are
  port.SendMouse(kAbsolute | kRightUp, 1, 1);
  port.SendMouse(kAbsolute, 5, 5);  // asks for nothing: nothing written, not even a SYN
  EXPECT_EQ(Read(), (std::vector<Ev>{{EV_ABS, ABS_X, 0}, {EV_ABS, ABS_Y, 0}, {EV_KEY, BTN_LEFT, 1}, Syn,
                                     {EV_ABS, ABS_X, 65535}, {EV_ABS, ABS_Y, 40000}, Syn,
                                     {EV_ABS, ABS_X, 65535}, {EV_ABS, ABS_Y, 40000}, {EV_KEY, BTN_LEFT, 0}, Syn,
                                     {EV_KEY, BTN_RIGHT, 1}, Syn, {EV_KEY, BTN_RIGHT, 0}, Syn}));
}

TEST_F(UinputStream, KeysPressAndReleaseByTheirEvdevCodeAndUnknownKeysAreDropped) {
  UinputInputPort port(writeEnd());
  port.SendKey(gesture_key::kLeft, gesture_key::kSwipeScanCode, key_flags::kExtendedKey);
  port.SendKey(gesture_key::kLeft, gesture_key::kSwipeScanCode, key_flags::kExtendedKey | key_flags::kKeyUp);
  port.SendKey(0x41, 0, 0);  // 'A': never sent by the engine, not in the table
  port.SendKey(ShortcutActions::kVkControl, 0, 0);
  EXPECT_EQ(Read(), (std::vector<Ev>{{EV_KEY, KEY_LEFT, 1}, Syn, {EV_KEY, KEY_LEFT, 0}, Syn,
                                     {EV_KEY, KEY_LEFTCTRL, 1}, Syn}));
}

TEST(UinputKeys, EveryKeyTheEngineSendsIsMappedAndRegistered) {
  const uint8_t engineKeys[] = {gesture_key::kLeft,        gesture_key::kRight,        gesture_key::kEscape,
                                gesture_key::kAdd,         gesture_key::kSubtract,     gesture_key::kScrollForward,
                                gesture_key::kScrollBack,  ShortcutActions::kVkControl, ShortcutActions::kVkE,
                                ShortcutActions::kVkP,     ShortcutActions::kVkU};
  const std::vector<uint16_t> registered = RegisteredKeyCodes();
  auto isRegistered = [&](uint16_t code) { return std::find(registered.begin(), registered.end(), code) != registered.end(); };
  for (const uint8_t vk : engineKeys) {
    SCOPED_TRACE(static_cast<int>(vk));
    const std::vector<input_event> events = EncodeKey(vk, 0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(isRegistered(events[0].code));
    EXPECT_NE(FindKey(vk)->keysym, 0u);
  }
  using namespace mouse_flags;
  for (const input_event& e : EncodeMouse(kMove | kLeftDown | kLeftUp | kRightDown | kRightUp, 0, 0)) {
    if (e.type == EV_KEY) {
      EXPECT_TRUE(isRegistered(e.code));
    }
  }
}

TEST(UinputDevice, ARealDeviceIsCreatedWhereUinputOpens) {
  std::string error;
  if (::access("/dev/uinput", W_OK) != 0) GTEST_SKIP() << "no writable /dev/uinput on this machine";
  EXPECT_NE(OpenUinputInput("/dev/uinput", error), nullptr) << error;
}

}  // namespace
}  // namespace qvx
