// One virtual clock for a whole simulated run: GetTickCount is tick0 plus the elapsed virtual ms
// (modulo 2^32), and Sleep only moves time on.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace qvx::sim {

class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint32_t tick0 = 0) : tick0_(tick0) {}

  uint32_t GetTickCount() override { return static_cast<uint32_t>(tick0_ + static_cast<uint64_t>(elapsed_)); }
  void Sleep(uint32_t ms) override { elapsed_ += ms; }

  int64_t elapsed() const { return elapsed_; }
  void AdvanceTo(int64_t elapsed) {
    if (elapsed > elapsed_) elapsed_ = elapsed;
  }

 private:
  uint32_t tick0_;
  int64_t elapsed_ = 0;
};

}  // namespace qvx::sim
