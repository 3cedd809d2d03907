// ReadPenSample: reads one report from the board link, validates it, turns the readings into an
// oriented board position and a contact size, follows the four edge keys, and returns the status.
#pragma once

#include <cstdint>

#include "board/board_link.h"
#include "board/edge_keys.h"
#include "board/wire_format.h"
#include "calibration/calibration_data.h"
#include "common/run_state.h"
#include "engine/shortcut_sink.h"

namespace qvx {

struct PenSample {
  uint8_t status = 0;  // the value returned; 0 = no sample
  double x = 0.0;      // oriented position, or the first raw point of a two-contact report
  double y = 0.0;
  double x2 = 0.0;     // second raw point, two-contact reports only
  double y2 = 0.0;
  double contactSize = 0.0;
};

class PenReportDecoder {
 public:
  PenReportDecoder(BoardLink& link, const RunState& runState, const CalibrationData& calibration,
                   EdgeKeyStates& edgeKeys, ShortcutSink& shortcuts);

  // 0 when nothing valid was read; the fields the report does not decode keep the caller's values.
  uint8_t ReadPenSample(PenSample& sample);
  // The same, for a block that has already been read (bytesRead of it came from the device).
  uint8_t DecodeBlock(const wire::Block& block, int bytesRead, PenSample& sample);

  // The dialog's initialisation sets the last returned status to StatusRelease.
  void ResetLastReturnedStatus() { lastReturnedStatus_ = wire::kStatusRelease; }
  uint8_t lastReturnedStatus() const { return lastReturnedStatus_; }

 private:
  void DecodePosition(const wire::ReportFields& report, PenSample& sample) const;
  void FollowEdgeKeys(const wire::KeyBytes& keyBytes);

  BoardLink& link_;
  const RunState& runState_;
  const CalibrationData& calibration_;
  EdgeKeyStates& edgeKeys_;
  ShortcutSink& shortcuts_;
  Shared<uint8_t> lastReturnedStatus_{wire::kStatusRelease};
  // The key bytes of the previous valid report: zero at start and never reset, so a reconnection
  // does not repeat key events for bytes that have not changed.
  wire::KeyBytes rememberedKeyBytes_{};
};

}  // namespace qvx
