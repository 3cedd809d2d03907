#include "platform/linux/key_table.h"

#include <linux/input-event-codes.h>

#include <array>

namespace qvx {
namespace {

// Keysyms are the X protocol's fixed numbers (keysymdef), so this file needs no X header.
constexpr std::array<KeyMapping, 11> kKeys{{
    {0x25, KEY_LEFT, 0xFF51},      // gesture: swipe left, hold
    {0x27, KEY_RIGHT, 0xFF53},     // gesture: swipe right
    {0x1B, KEY_ESC, 0xFF1B},       // gesture: Escape
    {0x6B, KEY_KPPLUS, 0xFFAB},    // gesture: zoom in (VK_ADD)
    {0x6D, KEY_KPMINUS, 0xFFAD},   // gesture: zoom out (VK_SUBTRACT)
    {0x52, KEY_R, 0x0072},         // gesture: scroll forward
    {0x53, KEY_S, 0x0073},         // gesture: scroll back
    {0x11, KEY_LEFTCTRL, 0xFFE3},  // shortcut actions: Ctrl+E, Ctrl+P, Ctrl+U
    {0x45, KEY_E, 0x0065},
    {0x50, KEY_P, 0x0070},
    {0x55, KEY_U, 0x0075},
}};

}  // namespace

std::span<const KeyMapping> KeyTable() { return kKeys; }

const KeyMapping* FindKey(uint8_t virtualKey) {
  for (const KeyMapping& key : kKeys) {
    if (key.virtualKey == virtualKey) return &key;
  }
  return nullptr;
}

}  // namespace qvx
