// ServerSettings: the behaviour settings that the settings program writes into the settings key and
// the server only reads. The worker reads the numbers while the UI thread may reload them, so each
// is a Shared value; the three texts are used on the UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "common/shared_value.h"

namespace qvx {

struct ServerSettings {
  static constexpr int32_t kFallbackDoubleClickTimeMs = 500;

  explicit ServerSettings(int32_t systemDoubleClickTimeMs = kFallbackDoubleClickTimeMs)
      : DoubleClick_Speedvalue(systemDoubleClickTimeMs) {}

  std::string BoardModel;
  std::string BoardSize;
  std::string Board_SN_NO;
  Shared<int32_t> TouchMode{2};           // 1 clicks only, 2 clicks and dragging
  Shared<int32_t> StartWhiteboard{1};
  Shared<int32_t> HideMouse{0};
  Shared<int32_t> RightClickDisabled{1};  // the opposite polarity of the value "RightClick"
  Shared<int32_t> DoubleClick{1};
  Shared<int32_t> TouchDelay{0};
  Shared<int32_t> DragDelay{0};
  Shared<int32_t> FalseTouch{0};
  Shared<int32_t> RightClick_Delayvalue{1000};  // ms
  Shared<int32_t> RightClick_Areavalue{4};      // board units
  Shared<int32_t> DoubleClick_Speedvalue;       // ms; the system double-click time at construction
  Shared<int32_t> DoubleClick_Areavalue{4};     // board units
  Shared<int32_t> TouchDelay_Delayvalue{0};
  Shared<int32_t> TouchDelay_Areavalue{0};
  Shared<int32_t> DragDelay_Delayvalue{0};      // ms
  Shared<int32_t> EnterCount{3};
  Shared<int32_t> LeaveCount{1};
  Shared<int32_t> ZoomSize{360};
  Shared<int32_t> EraserSize{12};               // board units
  Shared<int32_t> FreeMoveSize{5};              // board units
  std::string DevicePath;                       // the board's device; empty: the platform's default
  Shared<int32_t> DebugLog{0};                  // 1: the debug log to a file (Windows, read at start)
};

}  // namespace qvx
