// The only way from board coordinates to the screen: orient the point for the board's mounting,
// test it against the active area, and scale it into the 0..65535 absolute pointer range.
#pragma once

#include <cstdint>

#include "calibration/calibration_data.h"
#include "common/monitors.h"

namespace qvx {

struct BoardPoint {
  double x = 0.0;
  double y = 0.0;
};

struct AbsolutePoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const AbsolutePoint&, const AbsolutePoint&) = default;
};

inline constexpr int32_t kAbsoluteMax = 65535;

// NPos 1 to 8 are the eight mountings; anything else has no orientation.
inline bool IsValidOrientation(uint8_t npos) { return npos >= 1 && npos <= 8; }

// (0, 0) for an orientation outside 1 to 8.
BoardPoint OrientPoint(const CalibrationData& cal, double x, double y);
bool InActiveArea(const CalibrationData& cal, double x, double y);
AbsolutePoint MapToAbsolute(const CalibrationData& cal, double x, double y);
// One axis of the map: v = scale * coordinate + offset, clamped to 0..65535 and truncated.
int32_t MapAxis(double scale, double offset, double coordinate);

// Where the map's 0..65535 lies on the desktop. With one monitor it is that monitor and the events
// go out as mapped; with more, the map covers the board's monitor and each event is taken over the
// virtual desktop, the rectangle that holds them all.
struct DesktopPlacement {
  Shared<bool> spansMonitors{false};
  SharedMonitor board;
  SharedMonitor desktop;
};

// The point of 0..65535 over `board` as 0..65535 over `desktop`: the same pixel, which a reader
// that takes floor(v x width / 65536) finds again.
AbsolutePoint OnVirtualDesktop(AbsolutePoint onBoard, const Monitor& board, const Monitor& desktop);

// A pixel of the desktop, in device pixels on the desktop's coordinates.
struct DesktopPixel {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const DesktopPixel&, const DesktopPixel&) = default;
};

// The pixel a point of 0..65535 over `over` lands on: the corner plus floor(v x size / 65536).
DesktopPixel PixelOf(AbsolutePoint p, const Monitor& over);

}  // namespace qvx
