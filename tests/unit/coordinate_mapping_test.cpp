#include "calibration/coordinate_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qvx {
namespace {

TEST(OrientPoint, EightMountingsOnAThousandByEightHundredBoard) {
  CalibrationData cal;
  cal.LenX = 1000;
  cal.LenY = 800;
  struct Row {
    uint8_t npos;
    double x, y;
  } rows[] = {{1, 100, 80}, {2, 720, 100}, {3, 900, 720}, {4, 80, 900},
              {5, 900, 80}, {6, 720, 900}, {7, 100, 720}, {8, 80, 100},
              {0, 0, 0},    {9, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.npos));
    cal.NPos = row.npos;
    const BoardPoint p = OrientPoint(cal, 100, 80);
    EXPECT_EQ(p.x, row.x);
    EXPECT_EQ(p.y, row.y);
  }
}

TEST(InActiveArea, BoundsOnTheBoardEdgeLimitNothing) {
  CalibrationData cal;
  cal.LenX = 4096;
  cal.LenY = 4096;
  struct Row {
    int32_t left, top, right, bottom;
    double x, y;
    bool inside;
  } rows[] = {
      {0, 0, 4096, 4096, -5, -5, true},        // every bound on the edge
      {0, 0, 4096, 4096, 5000, 5000, true},
      {1, 0, 4096, 4096, -5, 10, false},
      {1, 0, 4096, 4096, 1, 10, true},         // on the bound is inside
      {0, 0, 4095, 4096, 5000, 10, false},
      {0, 0, 4095, 4096, 4095, 10, true},
      {0, 10, 4096, 4096, 5, 9.99, false},
      {0, 0, 4096, 3000, 5, 3000.01, false},
      {100, 100, 200, 200, 150, 150, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.left << " " << row.top << " " << row.right << " " << row.bottom
                                    << " @ " << row.x << "," << row.y);
    cal.LeftX = row.left;
    cal.Top = row.top;
    cal.RightX = row.right;
    cal.Bottom = row.bottom;
    EXPECT_EQ(InActiveArea(cal, row.x, row.y), row.inside);
  }
}

TEST(MapAxis, ClampsAndTruncates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    double scale, offset, coordinate;
    int32_t expected;
  } rows[] = {{1, -0.5, 0, 0},       {1, 0, 65534.99, 65534}, {1, 0, 65535, 65535}, {1, 0, 70000, 65535},
              {1, 0, 0.99, 0},       {65535.0 / 4096, 0, 2048, 32767},        {65535.0 / 4096, 0, 4096, 65535},
              {nan, 0, 1, 0},        {1, nan, 1, 0},          {inf, 0, 1, 0},       {-inf, 0, 1, 0},
              {1, 0, nan, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.scale << " * " << row.coordinate << " + " << row.offset);
    EXPECT_EQ(MapAxis(row.scale, row.offset, row.coordinate), row.expected);
  }
}

TEST(MapToAbsolute, CalibratedMapPutsTargetsOnTheirPixels) {
  // Screen 1024 x 768, targets 100 px in; the measured first and third targets.
  CalibrationData cal;
  cal.PX = 65.918994140625;
  cal.OffsetX = -191.9970703125;
  cal.PY = 75.732177734375;
  cal.OffsetY = 2474.62890625;
  EXPECT_EQ(MapToAbsolute(cal, 100, 80), (AbsolutePoint{6399, 8533}));
  EXPECT_EQ(MapToAbsolute(cal, 900, 720), (AbsolutePoint{59135, 57001}));
  // Pixel = absolute * width / 65536, within one pixel of the target centres.
  EXPECT_NEAR(6399.0 * 1024 / 65536, 100, 1);
  EXPECT_NEAR(8533.0 * 768 / 65536, 100, 1);
  EXPECT_NEAR(59135.0 * 1024 / 65536, 924, 1);
  EXPECT_NEAR(57001.0 * 768 / 65536, 668, 1);
}

}  // namespace
}  // namespace qvx
