// The worker's half of the calibration: on the page that asks for the board's monitor it waits for a
// touch; for each target it averages the board points of the pen held on it, then asks for the next
// target's screen; after the fourth it computes the calibration for the monitor it ran on, maps the
// board there and saves. A time-out or a cancel leaves the record as it was.
#pragma once

#include <array>
#include <cstdint>

#include "board/board_link.h"
#include "calibration/calibration_data.h"
#include "calibration/coordinate_mapping.h"
#include "common/monitors.h"
#include "engine/pen_report_decoder.h"
#include "common/run_state.h"
#include "engine/worker_events.h"
#include "platform/clock.h"

namespace qvx {

class CalibrationCollector {
 public:
  static constexpr uint32_t kMinimumSamples = 10;    // a target needs more than this
  static constexpr uint32_t kEnoughSamples = 100;    // and is taken at once past this
  static constexpr int32_t kPenLiftedMs = 50;
  static constexpr int32_t kTimeoutMs = 60000;
  static constexpr double kMinimumTravel = 5.0;      // board units from the previous target

  // `calibrating` is the monitor the targets show on, which the UI thread sets before each page.
  CalibrationCollector(PenReportDecoder& decoder, Clock& clock, RunState& runState, CalibrationData& calibration,
                       const SharedMonitor& calibrating, DesktopPlacement& placement, WorkerEvents& events)
      : decoder_(decoder),
        clock_(clock),
        runState_(runState),
        calibration_(calibration),
        calibrating_(calibrating),
        placement_(placement),
        events_(events) {}

  // Collects the target of `state` (4 to 7) until it is done, abandoned or cancelled.
  void CollectTarget(RunStateValue state);
  // The monitor page (RunState 3): a touch, once the pen has left the board, moves on to target 1,
  // so none of its samples count for the target; a minute without one ends the calibration.
  void AwaitMonitorTouch();
  // Forgets the averages (at the worker's start and when a calibration has ended).
  void Reset() { averages_ = {}; }

 private:
  bool Accepts(size_t target, const PenSample& sample) const;
  void TargetDone(RunStateValue state, size_t target, double sumX, double sumY, uint32_t count);

  PenReportDecoder& decoder_;
  Clock& clock_;
  RunState& runState_;
  CalibrationData& calibration_;
  const SharedMonitor& calibrating_;
  DesktopPlacement& placement_;
  WorkerEvents& events_;
  std::array<BoardPoint, 4> averages_{};
};

}  // namespace qvx
