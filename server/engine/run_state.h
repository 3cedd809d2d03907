// RunState: the connection and operating state that the UI thread and the worker share. Both sides
// change it; a transition decided on one value is a compare-and-swap from that value, so neither
// side overwrites the other's change. An observer (the replay's printer) may watch the changes.
#pragma once

#include <atomic>
#include <cstdint>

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

class RunStateObserver {
 public:
  virtual ~RunStateObserver() = default;
  virtual void RunStateChanged(uint8_t value) = 0;
};

class RunState {
 public:
  explicit RunState(uint8_t initial = run_state::kNotConnected) : value_(initial) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  uint8_t Load() const { return value_.load(std::memory_order_relaxed); }
  operator uint8_t() const { return Load(); }  // NOLINT(google-explicit-constructor)

  void Store(uint8_t v) {
    const uint8_t old = value_.exchange(v, std::memory_order_relaxed);
    if (old != v) Notify(v);
  }
  RunState& operator=(uint8_t v) {
    Store(v);
    return *this;
  }
  // The transition expected -> desired; false (and nothing changed) when the other thread got there first.
  bool CompareExchange(uint8_t expected, uint8_t desired) {
    if (!value_.compare_exchange_strong(expected, desired, std::memory_order_relaxed)) return false;
    if (expected != desired) Notify(desired);
    return true;
  }
  // The stop request: any running or calibrating value becomes 1; 0 and 1 stay.
  void RequestStop() {
    for (uint8_t v = Load(); v > run_state::kStopRequested; v = Load()) {
      if (CompareExchange(v, run_state::kStopRequested)) return;
    }
  }

  void SetObserver(RunStateObserver* observer) { observer_ = observer; }

 private:
  void Notify(uint8_t v) {
    if (observer_ != nullptr) observer_->RunStateChanged(v);
  }

  std::atomic<uint8_t> value_;
  RunStateObserver* observer_ = nullptr;  // set before any other thread runs
};

}  // namespace qvx
