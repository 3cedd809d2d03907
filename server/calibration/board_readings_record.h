// The calibration record as the place the connection puts what it reads of the board.
#pragma once

#include "board/board_readings.h"
#include "calibration/board_filling_map.h"
#include "calibration/calibration_data.h"

namespace qvx {

class BoardReadingsRecord final : public BoardReadingsSink {
 public:
  explicit BoardReadingsRecord(CalibrationData& calibration) : calibration_(calibration) {}

  void ClearBoardReadings() override {
    calibration_.LenX = 0;
    calibration_.LenY = 0;
    calibration_.AD = 0;
  }
  void BoardExtentRead(BoardExtent extent) override { InstallBoardExtent(calibration_, extent.lenX, extent.lenY); }
  // The fallback is only a size: the map stays as it is.
  void BoardExtentRefused(BoardExtent fallback) override {
    calibration_.LenX = fallback.lenX;
    calibration_.LenY = fallback.lenY;
  }
  void AdValueRead(int32_t ad) override { calibration_.AD = ad; }

 private:
  CalibrationData& calibration_;
};

}  // namespace qvx
