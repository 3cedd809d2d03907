#include "platform/linux/uinput_input.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/key_table.h"
#include "platform/linux/unique_fd.h"

namespace qvx {
namespace {

input_event Event(uint16_t type, uint16_t code, int32_t value) {
  input_event e{};
  e.type = type;
  e.code = code;
  e.value = value;
  return e;
}

int Result(int r) { return r < 0 ? errno : 0; }

}  // namespace

std::vector<input_event> EncodeMouse(uint32_t flags, int32_t dx, int32_t dy) {
  std::vector<input_event> events;
  if ((flags & mouse_flags::kMove) != 0) {
    events.push_back(Event(EV_ABS, ABS_X, dx));
    events.push_back(Event(EV_ABS, ABS_Y, dy));
  }
  if ((flags & mouse_flags::kLeftDown) != 0) events.push_back(Event(EV_KEY, BTN_LEFT, 1));
  if ((flags & mouse_flags::kLeftUp) != 0) events.push_back(Event(EV_KEY, BTN_LEFT, 0));
  if ((flags & mouse_flags::kRightDown) != 0) events.push_back(Event(EV_KEY, BTN_RIGHT, 1));
  if ((flags & mouse_flags::kRightUp) != 0) events.push_back(Event(EV_KEY, BTN_RIGHT, 0));
  if (!events.empty()) events.push_back(Event(EV_SYN, SYN_REPORT, 0));
  return events;
}

std::vector<input_event> EncodeKey(uint8_t virtualKey, uint32_t flags) {
  const KeyMapping* key = FindKey(virtualKey);
  if (key == nullptr) return {};
  const int32_t value = (flags & key_flags::kKeyUp) != 0 ? 0 : 1;
  return {Event(EV_KEY, key->evdevCode, value), Event(EV_SYN, SYN_REPORT, 0)};
}

std::vector<uint16_t> RegisteredKeyCodes() {
  std::vector<uint16_t> codes{BTN_LEFT, BTN_RIGHT};
  for (const KeyMapping& key : KeyTable()) codes.push_back(key.evdevCode);
  return codes;
}

int SetUpUinputDevice(UinputControl& control) {
  for (const int type : {EV_KEY, EV_ABS, EV_SYN}) {
    if (const int e = control.SetBit(UI_SET_EVBIT, type)) return e;
  }
  for (const uint16_t code : RegisteredKeyCodes()) {
    if (const int e = control.SetBit(UI_SET_KEYBIT, code)) return e;
  }
  for (const int axis : {ABS_X, ABS_Y}) {
    if (const int e = control.SetBit(UI_SET_ABSBIT, axis)) return e;
  }
  // No INPUT_PROP_DIRECT: absolute axes with BTN_LEFT are then taken for a mouse, which moves the
  // one pointer the desktop already has.
  uinput_setup setup{};
  setup.id.bustype = BUS_VIRTUAL;
  std::strncpy(setup.name, kUinputDeviceName, UINPUT_MAX_NAME_SIZE - 1);
  if (const int e = control.Setup(setup)) return e;
  for (const int axis : {ABS_X, ABS_Y}) {
    uinput_abs_setup abs{};
    abs.code = static_cast<uint16_t>(axis);
    abs.absinfo.minimum = 0;
    abs.absinfo.maximum = kUinputAxisMax;
    if (const int e = control.AbsSetup(abs)) return e;
  }
  return control.Create();
}

int FdUinputControl::SetBit(unsigned long request, int bit) { return Result(::ioctl(fd_, request, bit)); }
int FdUinputControl::Setup(const uinput_setup& setup) { return Result(::ioctl(fd_, UI_DEV_SETUP, &setup)); }
int FdUinputControl::AbsSetup(const uinput_abs_setup& abs) { return Result(::ioctl(fd_, UI_ABS_SETUP, &abs)); }
int FdUinputControl::Create() { return Result(::ioctl(fd_, UI_DEV_CREATE)); }

void UinputInputPort::SendMouse(uint32_t flags, int32_t dx, int32_t dy) { Write(EncodeMouse(flags, dx, dy)); }

void UinputInputPort::SendKey(uint8_t virtualKey, uint8_t, uint32_t flags) { Write(EncodeKey(virtualKey, flags)); }

uint32_t UinputInputPort::GetDoubleClickTime() { return doubleClickTime_.load(std::memory_order_relaxed); }

void UinputInputPort::SetDoubleClickTime(uint32_t ms) { doubleClickTime_.store(ms, std::memory_order_relaxed); }

void UinputInputPort::Write(const std::vector<input_event>& events) {
  if (events.empty()) return;
  // One write per event group, so a group is never split between two threads' writes.
  const size_t bytes = events.size() * sizeof(input_event);
  for (;;) {
    const ssize_t n = ::write(fd_, events.data(), bytes);
    if (n < 0 && errno == EINTR) continue;
    return;  // a failed injection is silent, as SendInput's is
  }
}

namespace {

class OwnedUinputInput final : public InputPort {
 public:
  explicit OwnedUinputInput(UniqueFd fd) : fd_(std::move(fd)), port_(fd_.get()) {}
  ~OwnedUinputInput() override { ::ioctl(fd_.get(), UI_DEV_DESTROY); }
  OwnedUinputInput(const OwnedUinputInput&) = delete;
  OwnedUinputInput& operator=(const OwnedUinputInput&) = delete;

  void SendMouse(uint32_t flags, int32_t dx, int32_t dy) override { port_.SendMouse(flags, dx, dy); }
  void SendKey(uint8_t vk, uint8_t scan, uint32_t flags) override { port_.SendKey(vk, scan, flags); }
  uint32_t GetDoubleClickTime() override { return port_.GetDoubleClickTime(); }
  void SetDoubleClickTime(uint32_t ms) override { port_.SetDoubleClickTime(ms); }

 private:
  UniqueFd fd_;
  UinputInputPort port_;
};

}  // namespace

std::unique_ptr<InputPort> OpenUinputInput(const std::string& path, std::string& error) {
  UniqueFd fd{::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)};
  if (!fd.valid()) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  FdUinputControl control(fd.get());
  if (const int e = SetUpUinputDevice(control)) {
    error = path + ": device set-up: " + std::strerror(e);
    return nullptr;
  }
  return std::make_unique<OwnedUinputInput>(std::move(fd));
}

}  // namespace qvx
