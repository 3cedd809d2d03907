#include "calibration/board_filling_map.h"

namespace qvx {

void InstallBoardExtent(CalibrationData& calibration, int32_t lenX, int32_t lenY) {
  calibration.LenX = lenX;
  calibration.LenY = lenY;
  if (!calibration.IsUncalibrated()) return;
  calibration.OffsetX = 0.0;
  calibration.OffsetY = 0.0;
  calibration.PX = 65535.0 / lenX;
  calibration.PY = 65535.0 / lenY;
  calibration.LeftX = 0;
  calibration.Top = 0;
  calibration.RightX = lenX;
  calibration.Bottom = lenY;
}

}  // namespace qvx
