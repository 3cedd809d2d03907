// The keys the engine sends, as Windows virtual keys, with the codes each Linux input path needs:
// the evdev code a uinput device emits and the X keysym XTest looks up. One table serves both
// sinks and the uinput device's set-up, so a key cannot be sent that the device did not register.
#pragma once

#include <cstdint>
#include <span>

namespace qvx {

struct KeyMapping {
  uint8_t virtualKey;
  uint16_t evdevCode;
  uint32_t keysym;
};

std::span<const KeyMapping> KeyTable();

// Null for a virtual key the engine never sends.
const KeyMapping* FindKey(uint8_t virtualKey);

}  // namespace qvx
