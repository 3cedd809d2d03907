#include "engine/pen_report_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_device_port.h"

namespace qvx {
namespace {

using wire::Block;
using wire::KeyBytes;
constexpr uint8_t kUp = wire::kKeyUp;
constexpr uint8_t kDown = wire::kKeyDown;

class RecordingShortcuts final : public ShortcutSink {
 public:
  void RunShortcutAction(int code) override { codes.push_back(code); }
  std::vector<int> codes;
};

struct Report {
  uint8_t status = wire::kStatusTouch;
  std::array<uint8_t, 4> weights{100, 100, 100, 100};
  uint16_t x1 = 0, x2 = 0;
  int y1 = 0, y2 = 0;  // board units, before the X extent is added
  KeyBytes keys{kUp, kUp, kUp, kUp};
};

class DecoderTest : public ::testing::Test {
 protected:
  DecoderTest() {
    calibration.LenX = 1000;
    calibration.LenY = 800;
    for (auto& k : edgeKeys) k = kUp;
    link.Open();
  }

  Block Encode(const Report& r) const {
    wire::ReportFields f;
    f.status = r.status;
    f.weightBytes = r.weights;
    f.x1 = r.x1;
    f.x2 = r.x2;
    f.y1Wire = static_cast<uint16_t>(r.y1 + calibration.LenX);
    f.y2Wire = static_cast<uint16_t>(r.y2 + calibration.LenX);
    f.keys = r.keys;
    return wire::BuildReport(f);
  }

  uint8_t Decode(const Report& r, PenSample& s) { return decoder.DecodeBlock(Encode(r), 32, s); }
  uint8_t Decode(const Report& r) {
    PenSample s;
    return Decode(r, s);
  }

  test::FakeDevicePort port;
  BoardLink link{port, "dev"};
  RunState runState{RunStateValue::Running};
  CalibrationData calibration;
  EdgeKeyStates edgeKeys{};
  RecordingShortcuts shortcuts;
  PenReportDecoder decoder{link, runState, calibration, edgeKeys, shortcuts};
};

TEST_F(DecoderTest, RejectedBlocksReturnZeroAndChangeNothing) {
  Report keyDown;
  keyDown.keys = {kDown, kUp, kUp, kUp};
  const Block good = Encode(keyDown);
  Block badChecksum = good;
  badChecksum[3] ^= 0x01;
  Block badMarker = good;
  badMarker[0] = 0x89;
  badMarker[3] = wire::ReportChecksum(badMarker);
  Block lone88{};
  lone88[0] = 0x88;  // marker right, but the sum 0x88 is not byte 3
  struct Row {
    const char* name;
    Block block;
    int bytesRead;
  } rows[] = {{"checksum", badChecksum, 32}, {"marker", badMarker, 32}, {"zeros", Block{}, 32},
              {"lone 0x88", lone88, 1}, {"nothing read", good, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PenSample s;
    s.x = s.y = s.x2 = s.y2 = s.contactSize = -7.0;
    EXPECT_EQ(decoder.DecodeBlock(row.block, row.bytesRead, s), 0);
    EXPECT_EQ(s.x, -7.0);
    EXPECT_EQ(s.contactSize, -7.0);
    EXPECT_EQ(s.status, 0);
    EXPECT_TRUE(shortcuts.codes.empty());
    EXPECT_EQ(edgeKeys[0].Load(), kUp);
    EXPECT_EQ(decoder.lastReturnedStatus(), wire::kStatusRelease);
  }
  PenSample s;
  EXPECT_EQ(decoder.DecodeBlock(good, 32, s), wire::kStatusTouch);
  EXPECT_EQ(shortcuts.codes, std::vector<int>{20});
}

TEST_F(DecoderTest, ShortReadIsValidatedWithTheRestZero) {
  // A 4-byte read of 88 B9 00 41: checksum 0x88 + 0xB9 = 0x141 -> 0x41; the key bytes read as zero.
  port.reads.push_back({0x88, 0xB9, 0x00, 0x41});
  PenSample s;
  EXPECT_EQ(decoder.ReadPenSample(s), wire::kStatusIdle);
  port.reads.push_back({0x88});
  EXPECT_EQ(decoder.ReadPenSample(s), 0);
  link.Close();
  EXPECT_EQ(decoder.ReadPenSample(s), 0);  // not connected: nothing is read
}

TEST_F(DecoderTest, PositionIsTheCrossWeightedMeanTruncatedToHundredths) {
  struct Row {
    const char* name;
    Report report;
    double x, y;
  } rows[] = {
      {"equal weights: plain mean", {.x1 = 100, .x2 = 201, .y1 = 50, .y2 = 51}, 150.5, 50.5},
      // X1 is weighted by the byte before X2 and the other way round: (3*200 + 1*100) / 4.
      {"W1 3, W2 1", {.weights = {30, 10, 100, 100}, .x1 = 100, .x2 = 200, .y1 = 0, .y2 = 0}, 175.0, 0.0},
      // (2*9 + 1*1) / 3 = 6.333.. and (1*8 + 2*1) / 3 = 3.333..: cut, not rounded.
      {"truncation", {.weights = {20, 10, 10, 29}, .x1 = 1, .x2 = 9, .y1 = 1, .y2 = 8}, 6.33, 3.33},
      // Y readings below the X extent give negative positions, cut toward zero, not down:
      // (1*1 + 2*(-1)) / 3 = -0.333.. and (2*(-1) + 1*0) / 3 = -0.666..
      {"negative toward zero", {.weights = {10, 10, 10, 20}, .x1 = 0, .x2 = 0, .y1 = -1, .y2 = 1}, 0.0, -0.33},
      {"negative two thirds", {.weights = {10, 10, 20, 10}, .x1 = 0, .x2 = 0, .y1 = 0, .y2 = -1}, 0.0, -0.66},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PenSample s;
    ASSERT_EQ(Decode(row.report, s), wire::kStatusTouch);
    EXPECT_DOUBLE_EQ(s.x, row.x);
    EXPECT_DOUBLE_EQ(s.y, row.y);
  }
}

TEST_F(DecoderTest, PositionFarBeyondThirtyTwoBitsIsExact) {
  // Where 100 times the weighted sum leaves 32 bits (an X extent no board reports), the quotient
  // is still exact: the 32-bit shortcut is not taken.
  calibration.LenX = -100'000'000;
  wire::ReportFields f;
  f.status = wire::kStatusTouch;
  f.weightBytes = {10, 10, 10, 30};
  f.x1 = f.x2 = 7;
  f.y1Wire = 5;  // 100 000 005 board units
  f.y2Wire = 6;
  f.keys = {kUp, kUp, kUp, kUp};
  PenSample s;
  ASSERT_EQ(decoder.DecodeBlock(wire::BuildReport(f), 32, s), wire::kStatusTouch);
  EXPECT_DOUBLE_EQ(s.x, 7.0);
  EXPECT_DOUBLE_EQ(s.y, 100'000'005.25);  // (1 * 100 000 006 + 3 * 100 000 005) / 4
}

TEST_F(DecoderTest, WeightBelowTenGivesOriginButKeepsStatusAndKeys) {
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Report r{.status = wire::kStatusMultiTouch, .x1 = 300, .x2 = 400, .y1 = 300, .y2 = 400};
    r.weights[i] = 9;
    r.keys = {kUp, kUp, i % 2 ? kDown : kUp, kUp};
    PenSample s;
    s.x = s.y = s.x2 = s.contactSize = 5.0;
    EXPECT_EQ(Decode(r, s), wire::kStatusMultiTouch);
    EXPECT_EQ(s.x, 0.0);
    EXPECT_EQ(s.y, 0.0);
    EXPECT_EQ(s.x2, 5.0);  // unwritten
    EXPECT_EQ(s.contactSize, 5.0);
  }
  EXPECT_EQ(shortcuts.codes, (std::vector<int>{22, 24, 22}));
}

TEST_F(DecoderTest, ContactSizeIsTheDistanceBetweenTheReadings) {
  PenSample s;
  Decode({.x1 = 100, .x2 = 130, .y1 = 200, .y2 = 240}, s);
  EXPECT_DOUBLE_EQ(s.contactSize, 50.0);
  runState.Store(RunStateValue::CollectTarget1);
  Decode({.x1 = 100, .x2 = 106, .y1 = 200, .y2 = 208}, s);
  EXPECT_DOUBLE_EQ(s.contactSize, 10.0);
}

TEST_F(DecoderTest, OrientationAppliesOutsideCalibrationOnly) {
  calibration.NPos = 3;  // both axes reversed
  PenSample s;
  Decode({.x1 = 100, .x2 = 101, .y1 = 80, .y2 = 80}, s);
  EXPECT_DOUBLE_EQ(s.x, 1000 - 100.5);
  EXPECT_DOUBLE_EQ(s.y, 800 - 80.0);

  runState.Store(RunStateValue::CollectTarget4);  // unrounded, unoriented
  Decode({.weights = {20, 10, 100, 100}, .x1 = 1, .x2 = 9, .y1 = 80, .y2 = 80}, s);
  EXPECT_DOUBLE_EQ(s.x, 19.0 / 3.0);
  EXPECT_DOUBLE_EQ(s.y, 80.0);
}

TEST_F(DecoderTest, OrientationOutsideOneToEightWritesNoPosition) {
  for (int npos : {0, 9, 255}) {
    calibration.NPos = static_cast<uint8_t>(npos);
    PenSample s;
    s.x = s.y = 3.0;
    EXPECT_EQ(Decode({.x1 = 500, .x2 = 500, .y1 = 500, .y2 = 500}, s), wire::kStatusTouch);
    EXPECT_EQ(s.x, 3.0);
    EXPECT_EQ(s.y, 3.0);
  }
}

TEST_F(DecoderTest, TwoContactReportCarriesTheRawPoints) {
  calibration.NPos = 3;  // the raw points are not oriented
  PenSample s;
  EXPECT_EQ(Decode({.status = wire::kStatusMultiTouch, .x1 = 10, .x2 = 40, .y1 = 20, .y2 = 60}, s),
            wire::kStatusMultiTouch);
  EXPECT_EQ(s.x, 10.0);
  EXPECT_EQ(s.y, 20.0);
  EXPECT_EQ(s.x2, 40.0);
  EXPECT_EQ(s.y2, 60.0);
  EXPECT_DOUBLE_EQ(s.contactSize, 50.0);

  runState.Store(RunStateValue::CollectTarget2);  // while calibrating, a plain weighted point
  PenSample c;
  Decode({.status = wire::kStatusMultiTouch, .x1 = 10, .x2 = 40, .y1 = 20, .y2 = 60}, c);
  EXPECT_DOUBLE_EQ(c.x, 25.0);
  EXPECT_EQ(c.x2, 0.0);
}

TEST_F(DecoderTest, EdgeKeysGiveOneDownPerReportInKeyOrder) {
  Report r;
  r.keys = {kDown, kUp, kUp, kUp};
  Decode(r);
  Decode(r);  // same bytes: nothing
  EXPECT_EQ(shortcuts.codes, std::vector<int>{20});
  r.keys = {kUp, kUp, kUp, kUp};
  Decode(r);
  EXPECT_EQ(shortcuts.codes, (std::vector<int>{20, 24}));

  shortcuts.codes.clear();
  r.keys = {kDown, kDown, kUp, kUp};  // two at once: only key 1 acts
  Decode(r);
  EXPECT_EQ(shortcuts.codes, std::vector<int>{20});
  EXPECT_EQ(edgeKeys[1].Load(), kUp);
  Decode(r);  // the same bytes again: key 2 stays unseen
  EXPECT_EQ(shortcuts.codes, std::vector<int>{20});
  r.keys = {kUp, kDown, kUp, kUp};  // other bytes change: key 2 now goes down, before key 1 goes up
  Decode(r);
  EXPECT_EQ(shortcuts.codes, (std::vector<int>{20, 21, 24}));
  r.keys = {kUp, kUp, kUp, kDown};
  Decode(r);
  EXPECT_EQ(shortcuts.codes, (std::vector<int>{20, 21, 24, 23, 24}));
}

TEST_F(DecoderTest, KeyDownFromTheConnectionIsReleasedByTheFirstReport) {
  edgeKeys[2] = kDown;  // from the extent reply
  Decode({});           // remembered bytes are zero at start, so BA is news
  EXPECT_EQ(shortcuts.codes, std::vector<int>{24});

  // A reconnection reloads the states but the remembered bytes stay: the same bytes do nothing.
  edgeKeys[2] = kDown;
  Decode({});
  EXPECT_EQ(shortcuts.codes, std::vector<int>{24});
}

TEST_F(DecoderTest, FirstContactAfterNoContactIsSwallowed) {
  EXPECT_EQ(Decode({.status = wire::kStatusIdle}), wire::kStatusIdle);
  PenSample s;
  Report contact{.x1 = 10, .x2 = 10, .y1 = 10, .y2 = 10, .keys = {kDown, kUp, kUp, kUp}};
  EXPECT_EQ(Decode(contact, s), 0);
  EXPECT_EQ(shortcuts.codes, std::vector<int>{20});  // its keys were still processed
  EXPECT_EQ(decoder.lastReturnedStatus(), 0xFF);
  EXPECT_EQ(Decode(contact), wire::kStatusTouch);

  EXPECT_EQ(Decode({.status = wire::kStatusIdle}), wire::kStatusIdle);
  EXPECT_EQ(Decode({.status = wire::kStatusMultiTouch}), 0);
  EXPECT_EQ(Decode({.status = wire::kStatusIdle}), wire::kStatusIdle);
  EXPECT_EQ(Decode({.status = wire::kStatusRelease}), wire::kStatusRelease);  // not a contact
  EXPECT_EQ(Decode({.status = 0x42}), 0x42);  // unknown statuses come back unchanged
}

}  // namespace
}  // namespace qvx
