#include "calibration/calibration_procedure.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace qvx {
namespace {

CalibrationData Board1000x800OnScreen1024x768() {
  CalibrationData cal;
  cal.LenX = 1000;
  cal.LenY = 800;
  cal.ScreenX = 1024;
  cal.ScreenY = 768;
  return cal;
}

TEST(ComputeCalibration, IdentityMountingGivesTheWorkedFigures) {
  CalibrationData cal = Board1000x800OnScreen1024x768();
  ASSERT_TRUE(ComputeCalibration({{{100, 80}, {900, 80}, {900, 720}, {100, 720}}}, cal));
  EXPECT_EQ(cal.NPos.Load(), 1);
  EXPECT_EQ(cal.PX.Load(), 65.918994140625);
  EXPECT_EQ(cal.PY.Load(), 75.732177734375);
  EXPECT_EQ(cal.OffsetX.Load(), -191.9970703125);
  EXPECT_EQ(cal.OffsetY.Load(), 2474.62890625);
  EXPECT_EQ(cal.LeftX.Load(), 2);
  EXPECT_EQ(cal.RightX.Load(), 997);
  EXPECT_EQ(cal.Top.Load(), -32);
  EXPECT_EQ(cal.Bottom.Load(), 832);
  EXPECT_EQ(cal.CheckX.Load(), 100);
  EXPECT_EQ(cal.CheckY.Load(), 80);
}

TEST(ComputeCalibration, QuarterTurnGivesTheWorkedFigures) {
  CalibrationData cal = Board1000x800OnScreen1024x768();
  ASSERT_TRUE(ComputeCalibration({{{100, 720}, {100, 80}, {900, 80}, {900, 720}}}, cal));
  EXPECT_EQ(cal.NPos.Load(), 2);
  EXPECT_DOUBLE_EQ(cal.PX.Load(), 82.39874267578125);
  EXPECT_DOUBLE_EQ(cal.PY.Load(), 60.5857421875);
  EXPECT_DOUBLE_EQ(cal.OffsetX.Load(), -191.9970703125);
  EXPECT_DOUBLE_EQ(cal.OffsetY.Load(), 2474.62890625);
  EXPECT_EQ(cal.LeftX.Load(), 1);
  EXPECT_EQ(cal.Top.Load(), 1);
  EXPECT_EQ(cal.RightX.Load(), 800);
  EXPECT_EQ(cal.Bottom.Load(), 1000);
}

// Every mounting, simulated: the targets sit 10% in from the corners of the oriented board; a board
// turned by NPos reports them at the raw points that orient onto them. Calibrating on those raw
// points must put every target on its pixel.
TEST(ComputeCalibration, EveryMountingPutsTheTargetsOnTheirPixels) {
  const int32_t pixels[4][2] = {{100, 100}, {924, 100}, {924, 668}, {100, 668}};
  const double fractions[4][2] = {{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}};
  for (uint8_t npos = 1; npos <= 8; ++npos) {
    SCOPED_TRACE(static_cast<int>(npos));
    CalibrationData cal = Board1000x800OnScreen1024x768();
    cal.NPos = npos;
    const bool swapped = npos % 2 == 0;  // the oriented board is then LenY wide
    const double orientedWidth = swapped ? 800 : 1000, orientedHeight = swapped ? 1000 : 800;
    std::array<BoardPoint, 4> raw{};
    for (size_t j = 0; j < 4; ++j) {
      const double ox = fractions[j][0] * orientedWidth, oy = fractions[j][1] * orientedHeight;
      bool found = false;
      for (double rx = 0; rx <= 1000 && !found; rx += 10) {
        for (double ry = 0; ry <= 800 && !found; ry += 10) {
          const BoardPoint o = OrientPoint(cal, rx, ry);
          found = o.x == ox && o.y == oy;
          if (found) raw[j] = {rx, ry};
        }
      }
      ASSERT_TRUE(found) << j;
    }
    cal.NPos = 1;  // whatever the record held before: the calibration finds the mounting
    ASSERT_TRUE(ComputeCalibration(raw, cal));
    EXPECT_EQ(cal.NPos.Load(), npos);
    for (size_t j = 0; j < 4; ++j) {
      const BoardPoint o = OrientPoint(cal, raw[j].x, raw[j].y);
      EXPECT_TRUE(InActiveArea(cal, o.x, o.y)) << j;
      const AbsolutePoint a = MapToAbsolute(cal, o.x, o.y);
      EXPECT_NEAR(a.x * 1024.0 / 65536, pixels[j][0], 1.0) << j;
      EXPECT_NEAR(a.y * 768.0 / 65536, pixels[j][1], 1.0) << j;
    }
  }
}

TEST(ComputeCalibration, NoOrientationOrNoSpreadKeepsTheMap) {
  struct Row {
    const char* name;
    std::array<BoardPoint, 4> averages;
  } rows[] = {
      {"x0 on the board's middle", {{{500, 80}, {900, 80}, {900, 720}, {100, 720}}}},
      {"all four the same", {{{100, 80}, {100, 80}, {100, 80}, {100, 80}}}},
      {"no vertical spread: an infinite scale", {{{100, 80}, {900, 80}, {900, 80}, {100, 80}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CalibrationData cal = Board1000x800OnScreen1024x768();
    cal.PX = 3.0;
    cal.OffsetY = -7.0;
    cal.NPos = 5;
    cal.RightX = 123;
    EXPECT_FALSE(ComputeCalibration(row.averages, cal));
    EXPECT_EQ(cal.PX.Load(), 3.0);
    EXPECT_EQ(cal.OffsetY.Load(), -7.0);
    EXPECT_EQ(cal.NPos.Load(), 5);
    EXPECT_EQ(cal.RightX.Load(), 123);
    EXPECT_EQ(cal.CheckX.Load(), row.averages[0].x);
  }
}

struct RecordingCanvas final : CalibrationCanvas {
  void FillBlack(int32_t w, int32_t h) override { calls.push_back("fill " + std::to_string(w) + "x" + std::to_string(h)); }
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    calls.push_back("line " + std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) + "," +
                    std::to_string(y2));
  }
  void Circle(int32_t l, int32_t t, int32_t r, int32_t b) override {
    calls.push_back("circle " + std::to_string(l) + "," + std::to_string(t) + " " + std::to_string(r) + "," +
                    std::to_string(b));
  }
  void Text(int32_t centreX, int32_t top, int32_t fontHeight, int32_t maxWidth, const UiText& text) override {
    calls.push_back("text " + std::to_string(centreX) + "," + std::to_string(top) + " h" + std::to_string(fontHeight) +
                    " w" + std::to_string(maxWidth) + " " + text.bytes);
  }
  std::vector<std::string> calls;
};

// The prompt stands at the monitor's middle, a thirtieth of its height tall.
TEST(CalibrationScreen, DrawsEachTargetAndNumbersThePaints) {
  const BuiltInLanguage language;
  CalibrationScreen screen;
  struct Row {
    uint8_t state;
    std::vector<std::string> calls;
  } rows[] = {
      {4, {"fill 1024x768", "line 100,75 100,125", "line 75,100 125,100", "circle 80,80 120,120", "circle 90,90 110,110",
           "text 512,384 h25 w824 Please check top left white dot!(Stat.0)"}},
      {5, {"fill 1024x768", "line 924,75 924,125", "line 899,100 949,100", "circle 904,80 944,120",
           "circle 914,90 934,110", "text 512,384 h25 w824 Please check top right white dot!(Stat.1)"}},
      {5, {"fill 1024x768", "line 924,75 924,125", "line 899,100 949,100", "circle 904,80 944,120",
           "circle 914,90 934,110", "text 512,384 h25 w824 Please check top right white dot!(Stat.2)"}},  // a repaint
      {6, {"fill 1024x768", "line 924,643 924,693", "line 899,668 949,668", "circle 904,648 944,688",
           "circle 914,658 934,678", "text 512,384 h25 w824 Please check bottom right white dot!(Stat.3)"}},
      {7, {"fill 1024x768", "line 100,643 100,693", "line 75,668 125,668", "circle 80,648 120,688",
           "circle 90,658 110,678", "text 512,384 h25 w824 Please check bottom left white dot!(Stat.4)"}},
      {4, {"fill 1024x768", "line 100,75 100,125", "line 75,100 125,100", "circle 80,80 120,120", "circle 90,90 110,110",
           "text 512,384 h25 w824 Please check top left white dot!(Stat.0)"}},  // target 1 starts the count again
      {2, {}},
      {8, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.state));
    RecordingCanvas canvas;
    screen.Paint(static_cast<RunStateValue>(row.state), 1024, 768, language, canvas);
    EXPECT_EQ(canvas.calls, row.calls);
  }
}

// A 2048 x 1536 monitor (a 1024 x 768 desktop at twice the scale): the targets keep their size and
// their 100 pixels from the edges, and the text grows with the monitor.
TEST(CalibrationScreen, KeepsTheTargetsInDevicePixelsOnALargeMonitor) {
  const BuiltInLanguage language;
  CalibrationScreen screen;
  RecordingCanvas canvas;
  screen.Paint(RunStateValue::CollectTarget3, 2048, 1536, language, canvas);
  EXPECT_EQ(canvas.calls, (std::vector<std::string>{"fill 2048x1536", "line 1948,1411 1948,1461",
                                                    "line 1923,1436 1973,1436", "circle 1928,1416 1968,1456",
                                                    "circle 1938,1426 1958,1446",
                                                    "text 1024,768 h51 w1848 Please check bottom right white dot!(Stat.0)"}));
}

TEST(CalibrationScreen, TheMonitorPageIsItsTextOnBlack) {
  RecordingCanvas canvas;
  PaintIdentifyPage(800, 600, UiText("Touch"), canvas);
  EXPECT_EQ(canvas.calls, (std::vector<std::string>{"fill 800x600", "text 400,300 h20 w600 Touch"}));
}

class Translation final : public LanguageText {
 public:
  explicit Translation(std::string text) : text_(std::move(text)) {}
  UiText GetLangText(const char*, const char*) const override { return text_; }

 private:
  std::string text_;
};

TEST(FormatTargetText, UsesOnlyTranslationsWithExactlyOneCounter) {
  const CalibrationTarget t = TargetFor(RunStateValue::CollectTarget1, 1024, 768);
  struct Row {
    const char* translation;
    const char* shown;
  } rows[] = {
      {"Oben links (%d)", "Oben links (7)"},
      {"100%% sicher %d", "100% sicher 7"},
      {"%s%n%d", "Please check top left white dot!(Stat.7)"},
      {"%d %d", "Please check top left white dot!(Stat.7)"},
      {"no counter", "Please check top left white dot!(Stat.7)"},
      {"%5d", "Please check top left white dot!(Stat.7)"},
      {"trailing %", "Please check top left white dot!(Stat.7)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.translation);
    EXPECT_EQ(FormatTargetText(Translation(row.translation), t, 7).bytes, row.shown);
  }
}

}  // namespace
}  // namespace qvx
