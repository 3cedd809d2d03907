// What the tray icon says about the board: the connection sequence and the pen worker set it, the
// dialog turns it into the icon and its tip.
#pragma once

#include <cstdint>

namespace qvx {

enum class TrayState : uint8_t { Disconnected = 0, Connected = 1 };

}  // namespace qvx
