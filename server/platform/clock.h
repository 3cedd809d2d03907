// The millisecond tick and sleep that all timing logic asks for, so tests can run it on a virtual
// clock where a sleep only advances time.
#pragma once

#include <cstdint>

namespace qvx {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds, wrapping modulo 2^32 like GetTickCount.
  virtual uint32_t GetTickCount() = 0;
  virtual void Sleep(uint32_t ms) = 0;
};

// The real clock of this machine (monotonic).
Clock& SystemClock();

}  // namespace qvx
