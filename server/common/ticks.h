// Millisecond tick counts are 32-bit and wrap every 49.7 days; the differences between them are
// taken here, so every timing rule survives the wrap the same way.
#pragma once

#include <cstdint>

namespace qvx {

// The signed difference `now - then`: exact across the wrap for intervals under 24.8 days, and
// negative when `then` lies after `now`.
constexpr int32_t ElapsedMs(uint32_t now, uint32_t then) { return static_cast<int32_t>(now - then); }

// Whether `then` lies at most `windowMs` before `now`, by the unsigned difference: unlike a compare
// of ElapsedMs, a `then` after `now` is never within, and one up to 49.7 days back is measured
// truly.
constexpr bool WithinLastMs(uint32_t now, uint32_t then, uint32_t windowMs) { return now - then <= windowMs; }

}  // namespace qvx
