// The worker's half of the calibration: for each target it averages the board points of the pen
// held on it, then asks for the next target's screen; after the fourth it computes and saves the
// calibration. A time-out or a cancel leaves the record as it was.
#pragma once

#include <array>
#include <cstdint>

#include "board/board_link.h"
#include "calibration/calibration_data.h"
#include "calibration/coordinate_mapping.h"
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

  CalibrationCollector(PenReportDecoder& decoder, Clock& clock, RunState& runState, CalibrationData& calibration,
                       WorkerEvents& events)
      : decoder_(decoder), clock_(clock), runState_(runState), calibration_(calibration), events_(events) {}

  // Collects the target of `state` (4 to 7) until it is done, abandoned or cancelled.
  void CollectTarget(RunStateValue state);
  // Forgets the averages (at the worker's start and when a calibration has ended).
  void Reset() { averages_ = {}; }

 private:
  bool Accepts(size_t target, const PenSample& sample) const;
  void TargetDone(RunStateValue state, size_t target, double sumX, double sumY, uint32_t count);

  PenReportDecoder& decoder_;
  Clock& clock_;
  RunState& runState_;
  CalibrationData& calibration_;
  WorkerEvents& events_;
  std::array<BoardPoint, 4> averages_{};
};

}  // namespace qvx
