// One virtual clock for a whole simulated run: GetTickCount is tick0 plus the elapsed virtual ms
// (modulo 2^32), and Sleep only moves time on. A listener (the replay's scheduler) sees every
// advance before it happens, so it can run what falls due on the way at its own time.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace qvx::sim {

class VirtualClock;

class ClockListener {
 public:
  virtual ~ClockListener() = default;
  // Time is about to move on to `target`; the listener may step the clock (StepTo) up to it.
  virtual void Advancing(VirtualClock& clock, int64_t target) = 0;
};

class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint32_t tick0 = 0) : tick0_(tick0) {}

  uint32_t GetTickCount() override { return static_cast<uint32_t>(tick0_ + static_cast<uint64_t>(elapsed_)); }
  void Sleep(uint32_t ms) override { AdvanceTo(elapsed_ + ms); }

  int64_t elapsed() const { return elapsed_; }
  void AdvanceTo(int64_t target) {
    if (listener_ != nullptr) listener_->Advancing(*this, target);
    StepTo(target);
  }
  // Lets the listener run what is due at the current time, without moving time.
  void Settle() {
    if (listener_ != nullptr) listener_->Advancing(*this, elapsed_);
  }
  void StepTo(int64_t t) {
    if (t > elapsed_) elapsed_ = t;
  }
  void SetListener(ClockListener* listener) { listener_ = listener; }

 private:
  uint32_t tick0_;
  int64_t elapsed_ = 0;
  ClockListener* listener_ = nullptr;
};

}  // namespace qvx::sim
