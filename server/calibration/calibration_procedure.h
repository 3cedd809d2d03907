// The four-point calibration: where the targets are, what the calibration screen shows, and how the
// four averaged board points become the board's orientation, the linear map and the active area.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "calibration/calibration_data.h"
#include "calibration/coordinate_mapping.h"
#include "common/run_state.h"
#include "settings/language_text.h"

namespace qvx {

inline constexpr int32_t kTargetInset = 100;  // pixels from the screen's edges
// The prompt's font is this fraction of the monitor's height, so it reads at any size and scale.
inline constexpr int32_t kPromptHeightDivisor = 30;

struct CalibrationTarget {
  int number;  // 1 top left, 2 top right, 3 bottom right, 4 bottom left
  int32_t cx;
  int32_t cy;
  LangText prompt;
};

// The target collected in `runState` (4 to 7).
CalibrationTarget TargetFor(RunStateValue runState, int32_t screenX, int32_t screenY);

// The target's text with the paint counter in place of its one %d. A translation is used only when
// it holds exactly one %d and no other conversion, since a language file must not supply a format.
UiText FormatTargetText(const LanguageText& language, const CalibrationTarget& target, int32_t counter);

// The mounting that the top-left and top-right averages show; 0 when none fits.
uint8_t FindOrientation(const std::array<BoardPoint, 4>& averages, int32_t lenX, int32_t lenY);

// From the averages (raw board units, top left, top right, bottom right, bottom left): CheckX/CheckY,
// then NPos, the map and the active area. When no orientation fits, or the map would not be finite
// (targets that coincide on an axis), NPos, the map and the active area keep their values and
// false is returned. ScreenX/ScreenY are those taken when the calibration started.
bool ComputeCalibration(const std::array<BoardPoint, 4>& averages, CalibrationData& cal);

// The drawing the calibration screen needs; the platform's window draws it for real.
class CalibrationCanvas {
 public:
  virtual ~CalibrationCanvas() = default;
  virtual void FillBlack(int32_t width, int32_t height) = 0;
  // White, 2 pixels wide.
  virtual void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  // A full circle in the box (left, top, right, bottom).
  virtual void Circle(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  // White text on an opaque black background, one line `fontHeight` pixels high (smaller where
  // it would be wider than `maxWidth`), centred on `centreX` with its top at `top`.
  virtual void Text(int32_t centreX, int32_t top, int32_t fontHeight, int32_t maxWidth, const UiText& text) = 0;
};

// The page that asks whether the board covers the monitor it shows on: black, the text at the
// monitor's middle.
void PaintIdentifyPage(int32_t width, int32_t height, const UiText& text, CalibrationCanvas& canvas);

// Numbers the paints of the calibration screen: reset by target 1, shown and then increased by
// every paint. It lives as long as the program.
class CalibrationScreen {
 public:
  // Paints the screen of `runState` (4 to 7) on a monitor of width x height pixels, the canvas's
  // (0, 0) at its top-left; nothing for any other state.
  void Paint(RunStateValue runState, int32_t width, int32_t height, const LanguageText& language,
             CalibrationCanvas& canvas);

 private:
  int32_t counter_ = 0;
};

}  // namespace qvx
