#include "engine/calibration_collector.h"

#include <cmath>

#include "calibration/calibration_procedure.h"
#include "common/ticks.h"

namespace qvx {
namespace {

// The collection's own rule for how long the pen has been quiet: the size of the signed difference,
// so a last accepted sample that lies after `now` counts as far as one that lies before it.
int64_t QuietMsEitherWay(uint32_t now, uint32_t lastAccepted) {
  const int64_t elapsed = ElapsedMs(now, lastAccepted);
  return elapsed < 0 ? -elapsed : elapsed;
}

}  // namespace

bool CalibrationCollector::Accepts(size_t target, const PenSample& sample) const {
  if (target == 0) return std::fabs(sample.x) >= kMinimumTravel;
  // A pen still resting on the previous target does not count for this one.
  const BoardPoint& previous = averages_[target - 1];
  return std::fabs(sample.x - previous.x) >= kMinimumTravel || std::fabs(sample.y - previous.y) >= kMinimumTravel;
}

void CalibrationCollector::CollectTarget(RunStateValue state) {
  if (!run_state::IsCollectingCalibration(state)) return;
  const size_t target = static_cast<size_t>(run_state::TargetIndex(state));
  double sumX = 0.0, sumY = 0.0;
  uint32_t count = 0;
  uint32_t lastAccepted = clock_.GetTickCount();
  if (runState_ != state) return;

  for (;;) {
    PenSample sample;
    const uint32_t readStart = clock_.GetTickCount();
    const uint8_t status = decoder_.ReadPenSample(sample);
    const uint32_t now = clock_.GetTickCount();
    const bool pen = status == wire::kStatusTouch || status == wire::kStatusMultiTouch;
    if (pen && !Accepts(target, sample)) {
      if (runState_ == state) continue;
      return;  // changed from outside: a cancel stands, whatever was collected
    }
    if (pen) {
      sumX += sample.x;
      sumY += sample.y;
      ++count;
      lastAccepted = now;
    }
    const int64_t quiet = QuietMsEitherWay(now, lastAccepted);
    if ((quiet > kPenLiftedMs && count > kMinimumSamples) || count > kEnoughSamples) {
      TargetDone(state, target, sumX, sumY, count);
      return;
    }
    if (quiet > kTimeoutMs) {
      events_.HideDialog();
      events_.RequestPaint();
      runState_.CompareExchange(state, RunStateValue::CalibrationEnded);
      return;
    }
    if (runState_ != state) return;  // a cancel stands, whatever was collected
    // A device that fails at once (unplugged) must not make this loop spin at the worker's
    // priority for the whole time-out; a read that waited for its time-out has paused enough.
    if (status == 0 && !BoardLink::WaitedWholeTimeout(readStart, now)) clock_.Sleep(1);
  }
}

void CalibrationCollector::AwaitMonitorTouch() {
  constexpr RunStateValue kPage = RunStateValue::IdentifyMonitor;
  bool touched = false;
  uint32_t lastPen = clock_.GetTickCount();
  if (runState_ != kPage) return;

  for (;;) {
    PenSample sample;
    const uint32_t readStart = clock_.GetTickCount();
    const uint8_t status = decoder_.ReadPenSample(sample);
    const uint32_t now = clock_.GetTickCount();
    if (status == wire::kStatusTouch || status == wire::kStatusMultiTouch) {
      touched = true;
      lastPen = now;
    }
    const int64_t quiet = QuietMsEitherWay(now, lastPen);
    if (touched && quiet > kPenLiftedMs) {
      if (runState_.CompareExchange(kPage, RunStateValue::CollectTarget1)) {
        events_.MonitorChosen();
        events_.RequestPaint();
      }
      return;
    }
    if (!touched && quiet > kTimeoutMs) {
      events_.HideDialog();
      events_.RequestPaint();
      runState_.CompareExchange(kPage, RunStateValue::CalibrationEnded);
      return;
    }
    if (runState_ != kPage) return;
    if (status == 0 && !BoardLink::WaitedWholeTimeout(readStart, now)) clock_.Sleep(1);
  }
}

void CalibrationCollector::TargetDone(RunStateValue state, size_t target, double sumX, double sumY, uint32_t count) {
  averages_[target] = {sumX / count, sumY / count};
  if (state != RunStateValue::CollectTarget4) {
    if (runState_.CompareExchange(state, run_state::CollectTarget(run_state::TargetIndex(state) + 1))) events_.RequestPaint();
    return;
  }
  // The last target ends the calibration before anything is computed, so a cancel that came
  // first keeps the record and the file as they were.
  events_.HideDialog();
  events_.RequestPaint();
  if (!runState_.CompareExchange(state, RunStateValue::CalibrationEnded)) return;
  // The record is made for the monitor the targets showed on, and the board maps there from now on.
  const Monitor monitor = calibrating_.Get();
  calibration_.ScreenX = monitor.width;
  calibration_.ScreenY = monitor.height;
  calibration_.MonitorX = monitor.x;
  calibration_.MonitorY = monitor.y;
  ComputeCalibration(averages_, calibration_);
  placement_.board.Set(monitor);
  events_.SaveCalibration();
}

}  // namespace qvx
