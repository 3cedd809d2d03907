// RunState: the connection and operating state that the UI thread and the worker share.
#pragma once

#include <cstdint>

#include "common/shared_value.h"

namespace qvx {

namespace run_state {
inline constexpr uint8_t kNotConnected = 0;
inline constexpr uint8_t kStopRequested = 1;
inline constexpr uint8_t kRunning = 2;
inline constexpr uint8_t kCollectTarget1 = 4;  // 4..7 collect calibration targets 1..4
inline constexpr uint8_t kCollectTarget4 = 7;
inline constexpr uint8_t kCalibrationEnded = 8;

inline bool IsCollectingCalibration(uint8_t s) { return s >= kCollectTarget1 && s <= kCollectTarget4; }
}  // namespace run_state

using RunState = Shared<uint8_t>;

}  // namespace qvx
