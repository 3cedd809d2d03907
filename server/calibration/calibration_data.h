// CalibrationData: the record that maps board coordinates to the screen. The UI thread writes it
// (connection, calibration adjustments) while the worker reads it for every sample, so each field is
// a Shared value.
#pragma once

#include <cstdint>

#include "common/shared_value.h"

namespace qvx {

struct CalibrationData {
  static constexpr int32_t kStartLenX = 896;
  static constexpr int32_t kStartLenY = 448;

  // The board's monitor: its size, and its top-left corner on the desktop.
  Shared<int32_t> ScreenX{0};
  Shared<int32_t> ScreenY{0};
  Shared<int32_t> MonitorX{0};
  Shared<int32_t> MonitorY{0};
  Shared<int32_t> LenX{kStartLenX};
  Shared<int32_t> LenY{kStartLenY};
  Shared<double> OffsetX{0.0};
  Shared<double> OffsetY{0.0};
  Shared<double> PX{1.0};  // PX = PY = 1.0 exactly: the map is not calibrated
  Shared<double> PY{1.0};
  Shared<double> CheckX{0.0};
  Shared<double> CheckY{0.0};
  // The active area, a RECT in oriented board units.
  Shared<int32_t> LeftX{0};
  Shared<int32_t> Top{0};
  Shared<int32_t> RightX{kStartLenX};
  Shared<int32_t> Bottom{kStartLenY};
  Shared<uint8_t> NPos{1};
  Shared<int32_t> AD{0};

  bool IsUncalibrated() const { return PX.Load() == 1.0 && PY.Load() == 1.0; }
};

}  // namespace qvx
