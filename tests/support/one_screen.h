// A desktop of one screen, the size the record holds: the monitors a calibration load is given in
// the tests that are about the file rather than the monitors.
#pragma once

#include <vector>

#include "calibration/calibration_data.h"
#include "common/monitors.h"

namespace qvx::test {

inline std::vector<Monitor> OneScreenOf(const CalibrationData& calibration) {
  return {Monitor{0, 0, calibration.ScreenX.Load(), calibration.ScreenY.Load()}};
}

}  // namespace qvx::test
