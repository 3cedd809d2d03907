#include "calibration/coordinate_mapping.h"

#include <cmath>

namespace qvx {

BoardPoint OrientPoint(const CalibrationData& cal, double x, double y) {
  const double w = cal.LenX.Load();
  const double h = cal.LenY.Load();
  switch (cal.NPos.Load()) {
    case 1: return {x, y};
    case 2: return {h - y, x};
    case 3: return {w - x, h - y};
    case 4: return {y, w - x};
    case 5: return {w - x, y};
    case 6: return {h - y, w - x};
    case 7: return {x, h - y};
    case 8: return {y, x};
    default: return {0.0, 0.0};
  }
}

bool InActiveArea(const CalibrationData& cal, double x, double y) {
  const int32_t left = cal.LeftX, top = cal.Top, right = cal.RightX, bottom = cal.Bottom;
  // A bound on the board's own edge never excludes anything.
  if (x < left && left != 0) return false;
  if (x > right && right != cal.LenX) return false;
  if (y < top && top != 0) return false;
  if (y > bottom && bottom != cal.LenY) return false;
  return true;
}

int32_t MapAxis(double scale, double offset, double coordinate) {
  const double v = scale * coordinate + offset;
  if (!std::isfinite(v)) return 0;  // a broken calibration must not reach a float-to-int conversion
  if (v <= 0.0) return 0;
  if (v >= kAbsoluteMax) return kAbsoluteMax;
  return static_cast<int32_t>(v);
}

AbsolutePoint MapToAbsolute(const CalibrationData& cal, double x, double y) {
  return {MapAxis(cal.PX, cal.OffsetX, x), MapAxis(cal.PY, cal.OffsetY, y)};
}

namespace {

int32_t OnDesktopAxis(int32_t onBoard, int32_t boardStart, int32_t boardSize, int32_t deskStart, int32_t deskSize) {
  if (deskSize <= 0) return onBoard;
  const int64_t pixel = boardStart + int64_t{onBoard} * boardSize / (int64_t{kAbsoluteMax} + 1);
  const int64_t fromDesk = pixel - deskStart;
  // Rounded up: floor(v x size / 65536) then gives the pixel back.
  const int64_t v = (fromDesk * (int64_t{kAbsoluteMax} + 1) + deskSize - 1) / deskSize;
  return static_cast<int32_t>(v < 0 ? 0 : (v > kAbsoluteMax ? kAbsoluteMax : v));
}

}  // namespace

AbsolutePoint OnVirtualDesktop(AbsolutePoint onBoard, const Monitor& board, const Monitor& desktop) {
  return {OnDesktopAxis(onBoard.x, board.x, board.width, desktop.x, desktop.width),
          OnDesktopAxis(onBoard.y, board.y, board.height, desktop.y, desktop.height)};
}

DesktopPixel PixelOf(AbsolutePoint p, const Monitor& over) {
  constexpr int64_t kSteps = int64_t{kAbsoluteMax} + 1;
  // Both factors are not negative here, so the division is the floor.
  return {static_cast<int32_t>(over.x + int64_t{p.x} * over.width / kSteps),
          static_cast<int32_t>(over.y + int64_t{p.y} * over.height / kSteps)};
}

}  // namespace qvx
