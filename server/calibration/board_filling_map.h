// The map a board gets before it is calibrated: one that fills the screen with the whole board, with
// the whole board as the active area.
#pragma once

#include <cstdint>

#include "calibration/calibration_data.h"

namespace qvx {

// The board's extent into the record (LenX, LenY); while the map is uncalibrated, the board-filling
// map too, with the active area made the whole board with it, or most of a board larger than the
// start-up extent would do nothing until calibrated. A calibrated map and its area stay.
void InstallBoardExtent(CalibrationData& calibration, int32_t lenX, int32_t lenY);

}  // namespace qvx
