// The real-time servers' script clock: ms since the first host connected, 0 before; and how long a
// server may wait before the board's next event (capped, so a stop request is seen in time).
#pragma once

#include <chrono>
#include <cstdint>

#include "board_model.h"

namespace qvx::sim {

class ScriptClock {
 public:
  void Start() {
    if (!started_) origin_ = std::chrono::steady_clock::now();
    started_ = true;
  }
  bool started() const { return started_; }
  int64_t Now() const {
    if (!started_) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin_).count();
  }

  // Until the board's next event, at most `capMs`; the cap while the clock has not started.
  int64_t WaitMs(const BoardModel& board, int64_t capMs) const {
    if (!started_) return capMs;
    const int64_t next = board.NextEventTime();
    if (next == BoardModel::kNever) return capMs;
    const int64_t wait = next - Now();
    return wait < 0 ? 0 : (wait < capMs ? wait : capMs);
  }

 private:
  bool started_ = false;
  std::chrono::steady_clock::time_point origin_{};
};

}  // namespace qvx::sim
