// RunState: the connection and operating state that the UI thread and the worker share. Both sides
// change it; a transition decided on one value is a compare-and-swap from that value, so neither
// side overwrites the other's change. An observer (the replay's printer) may watch the changes.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/debug_log.h"

namespace qvx {

// The numbers are the ones the dialog's byte held; the replay prints them. 3, which that byte never
// held, is the page that asks which monitor the board covers, before the first target.
enum class RunStateValue : uint8_t {
  NotConnected = 0,
  StopRequested = 1,
  Running = 2,
  IdentifyMonitor = 3,
  CollectTarget1 = 4,
  CollectTarget2 = 5,
  CollectTarget3 = 6,
  CollectTarget4 = 7,
  CalibrationEnded = 8,
};

namespace run_state {
inline constexpr uint8_t Number(RunStateValue s) { return static_cast<uint8_t>(s); }
inline constexpr bool IsCollectingCalibration(RunStateValue s) {
  return s >= RunStateValue::CollectTarget1 && s <= RunStateValue::CollectTarget4;
}
// A calibration's display is up or just ended: the pen belongs to it, from the monitor page to 8.
inline constexpr bool IsCalibrationRun(RunStateValue s) {
  return s >= RunStateValue::IdentifyMonitor && s <= RunStateValue::CalibrationEnded;
}
// 0 to 3 for the four collection states.
inline constexpr int TargetIndex(RunStateValue s) { return Number(s) - Number(RunStateValue::CollectTarget1); }
inline constexpr RunStateValue CollectTarget(int index) {
  return static_cast<RunStateValue>(Number(RunStateValue::CollectTarget1) + index);
}
}  // namespace run_state

class RunStateObserver {
 public:
  virtual ~RunStateObserver() = default;
  virtual void RunStateChanged(RunStateValue value) = 0;
};

class RunState {
 public:
  explicit RunState(RunStateValue initial = RunStateValue::NotConnected) : value_(initial) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  RunStateValue Load() const { return value_.load(std::memory_order_relaxed); }
  operator RunStateValue() const { return Load(); }  // NOLINT(google-explicit-constructor)

  // An unconditional store: only where no other thread decides on the value at the same time (the
  // start-up, the connection before its worker runs) or where the worker leaves for good.
  void Store(RunStateValue v) {
    const RunStateValue old = value_.exchange(v, std::memory_order_relaxed);
    if (old != v) Notify(v);
  }
  // The transition expected -> desired; false (and nothing changed) when the other thread got there first.
  bool CompareExchange(RunStateValue expected, RunStateValue desired) {
    if (!value_.compare_exchange_strong(expected, desired, std::memory_order_relaxed)) return false;
    if (expected != desired) Notify(desired);
    return true;
  }
  // The stop request: any running or calibrating value becomes 1; 0 and 1 stay.
  void RequestStop() {
    for (RunStateValue v = Load(); v > RunStateValue::StopRequested; v = Load()) {
      if (CompareExchange(v, RunStateValue::StopRequested)) return;
    }
  }

  // Set before any other thread runs.
  void SetObserver(RunStateObserver* observer) { observer_ = observer; }

 private:
  void Notify(RunStateValue v) {
    QVX_DEBUG_LOG("state %d", run_state::Number(v));
    if (observer_ != nullptr) observer_->RunStateChanged(v);
  }

  std::atomic<RunStateValue> value_;
  RunStateObserver* observer_ = nullptr;
};

}  // namespace qvx
