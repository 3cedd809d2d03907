#include "accuracy.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "board/wire_format.h"
#include "calibration/calibration_procedure.h"

namespace qvx::probe {
namespace {

TEST(AccuracyTargets, TheCalibrationsCornersInItsOrderThenTheCentre) {
  const std::array<AccuracyTarget, 5> targets = AccuracyTargets({1025, 769});
  const struct {
    const char* place;
    PixelPoint at;
  } want[] = {{"top left", {100, 100}},
              {"top right", {925, 100}},
              {"bottom right", {925, 669}},
              {"bottom left", {100, 669}},
              {"centre", {512, 384}}};
  for (size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(targets[i].number, static_cast<int>(i) + 1);
    EXPECT_STREQ(targets[i].place, want[i].place);
    EXPECT_EQ(targets[i].at, want[i].at);
  }
}

TEST(PixelOnScreen, NearestPixelOnTheCalibrationsScaleAndOnTheScreen) {
  const struct {
    int32_t absolute;
    int32_t pixel;
  } rows[] = {
      {0, 0},
      {6399, 100},    // the first target's 65535 * 100 / 1024 = 6399.9, truncated by the map
      {6367, 99},     // 99.49 of a pixel
      {6368, 100},    // 99.5
      {32767, 512},   // the centre, truncated from 32767.5
      {65535, 1023},  // the far edge stands for the last pixel
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.absolute);
    EXPECT_EQ(PixelOnScreen({row.absolute, row.absolute}, {1024, 1024}), (PixelPoint{row.pixel, row.pixel}));
  }
  EXPECT_DOUBLE_EQ(PixelDistance({100, 100}, {103, 104}), 5.0);
}

// Touching every target exactly measures no error, in every mounting and on screens of either
// shape: the pixel arithmetic agrees with where the calibration placed the targets. The targets sit
// 10% in from the corners of the oriented board, the centre halfway; a board turned by NPos reports
// them at the raw points that orient onto them.
TEST(PixelOnScreen, ExactTouchesAfterACalibrationMeasureNoError) {
  constexpr int32_t kLen = 4000;
  const double fractions[5][2] = {{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}, {0.5, 0.5}};
  for (const ScreenSize screen : {ScreenSize{1024, 768}, ScreenSize{1080, 1920}}) {
    for (uint8_t npos = 1; npos <= 8; ++npos) {
      SCOPED_TRACE(testing::Message() << screen.width << "x" << screen.height << " NPos " << int{npos});
      CalibrationData cal;
      cal.LenX = kLen;
      cal.LenY = kLen;
      cal.ScreenX = screen.width;
      cal.ScreenY = screen.height;
      cal.NPos = npos;
      std::array<BoardPoint, 5> raw{};
      for (size_t j = 0; j < raw.size(); ++j) {
        const BoardPoint oriented{fractions[j][0] * kLen, fractions[j][1] * kLen};
        // Every mounting is one of the eight, so one of them turns the oriented point back.
        for (uint8_t back = 1; back <= 8; ++back) {
          cal.NPos = back;
          const BoardPoint candidate = OrientPoint(cal, oriented.x, oriented.y);
          cal.NPos = npos;
          const BoardPoint again = OrientPoint(cal, candidate.x, candidate.y);
          if (again.x == oriented.x && again.y == oriented.y) raw[j] = candidate;
        }
      }
      ASSERT_TRUE(ComputeCalibration({raw[0], raw[1], raw[2], raw[3]}, cal));
      ASSERT_EQ(cal.NPos.Load(), npos);
      const std::array<AccuracyTarget, 5> targets = AccuracyTargets(screen);
      for (size_t j = 0; j < raw.size(); ++j) {
        const BoardPoint o = OrientPoint(cal, raw[j].x, raw[j].y);
        EXPECT_EQ(PixelOnScreen(MapToAbsolute(cal, o.x, o.y), screen), targets[j].at) << "target " << j + 1;
      }
    }
  }
}

class ContactSettlerTest : public testing::Test {
 protected:
  // A single-contact report at `now`, inside the active area unless told.
  ContactSettler::Step Touch(double x, double y, bool inside = true) {
    now_ += 5;
    return settler_.Feed(wire::kStatusTouch, BoardPoint{x, y}, inside, now_);
  }
  ContactSettler::Step Report(uint8_t status, uint32_t after = 5) {
    now_ += after;
    return settler_.Feed(status, std::nullopt, false, now_);
  }
  void Touches(uint32_t count, double x, double y, bool inside = true) {
    for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(Touch(x, y, inside).outcome, ContactSettler::Outcome::None);
  }

  ContactSettler settler_;
  uint32_t now_ = 1000;
};

TEST_F(ContactSettlerTest, AReleaseOrNoContactReportEndsTheContactWithTheMeanOfItsSamples) {
  for (const uint8_t end : {wire::kStatusRelease, wire::kStatusIdle}) {
    SCOPED_TRACE(int{end});
    Touches(6, 100, 200);
    Touches(5, 111, 189);
    const ContactSettler::Step step = Report(end);
    EXPECT_EQ(step.outcome, ContactSettler::Outcome::Settled);
    EXPECT_DOUBLE_EQ(step.point.x, 105);
    EXPECT_DOUBLE_EQ(step.point.y, 195);
    EXPECT_EQ(step.samples, 11u);
    // The second release report of a pair, with no contact: nothing.
    EXPECT_EQ(Report(wire::kStatusRelease).outcome, ContactSettler::Outcome::None);
  }
}

TEST_F(ContactSettlerTest, FewerSamplesThanTheCalibrationTakesAreTooShortAndTheNextContactStartsAfresh) {
  Touches(10, 900, 900);
  const ContactSettler::Step shortOne = Report(wire::kStatusRelease);
  EXPECT_EQ(shortOne.outcome, ContactSettler::Outcome::TooShort);
  EXPECT_EQ(shortOne.samples, 10u);
  Touches(11, 100, 100);
  const ContactSettler::Step step = Report(wire::kStatusRelease);
  ASSERT_EQ(step.outcome, ContactSettler::Outcome::Settled);
  EXPECT_DOUBLE_EQ(step.point.x, 100);
}

TEST_F(ContactSettlerTest, SamplesThatStopEndTheContactAfterMoreThan50Ms) {
  Touches(11, 100, 100);
  EXPECT_EQ(Report(0, 50).outcome, ContactSettler::Outcome::None);
  EXPECT_EQ(Report(wire::kStatusMultiTouch, 1).outcome, ContactSettler::Outcome::Settled);
}

TEST_F(ContactSettlerTest, OnlyPositionedSamplesInsideTheActiveAreaCount) {
  Touches(11, 100, 100);
  Touches(5, 3000, 3000, false);
  for (int i = 0; i < 3; ++i) {  // weights too small for a position: the contact goes on
    now_ += 5;
    EXPECT_EQ(settler_.Feed(wire::kStatusTouch, std::nullopt, false, now_).outcome, ContactSettler::Outcome::None);
  }
  const ContactSettler::Step step = Report(wire::kStatusRelease);
  ASSERT_EQ(step.outcome, ContactSettler::Outcome::Settled);
  EXPECT_DOUBLE_EQ(step.point.x, 100);
  EXPECT_EQ(step.samples, 16u);

  Touches(6, 100, 100);
  Touches(6, 100, 100, false);
  EXPECT_EQ(Report(wire::kStatusRelease).outcome, ContactSettler::Outcome::Outside);
}

}  // namespace
}  // namespace qvx::probe
