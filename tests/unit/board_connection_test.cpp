#include "board/board_connection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/board_readings_record.h"
#include "support/simulated_board.h"

namespace qvx {
namespace {

class RecordingHooks final : public ConnectionHooks {
 public:
  void SetTrayState(TrayState state) override {
    calls.push_back("tray " + std::to_string(static_cast<int>(state)));
  }
  void EnableCalibrateItem() override { calls.push_back("calibrate on"); }
  void StartWorker() override { calls.push_back("worker"); }
  void JoinEndedWorker() override { calls.push_back("join"); }
  std::vector<std::string> calls;
};

struct Connection {
  explicit Connection(std::string_view script) : sim(script) {}

  test::SimulatedBoard sim;
  RunState runState{RunStateValue::NotConnected};
  CalibrationData calibration;
  BoardReadingsRecord readings{calibration};
  EdgeKeyStates edgeKeys{};
  Shared<int32_t> startWhiteboard{1};
  RecordingHooks hooks;
  BoardConnection connection{sim.link, sim.clock, runState, readings, edgeKeys, startWhiteboard, hooks};
};

TEST(ConnectBoard, RunsTheExchangesAndHandsOverToTheWorker) {
  Connection c("extent 4096 2048\nad 17\nkeys BA BD BA BA\n");
  ASSERT_TRUE(c.connection.ConnectBoard());
  EXPECT_EQ(c.runState.Load(), RunStateValue::Running);
  EXPECT_EQ(c.calibration.LenX.Load(), 4096);
  EXPECT_EQ(c.calibration.LenY.Load(), 2048);
  EXPECT_EQ(c.calibration.AD.Load(), 17);
  EXPECT_EQ(c.edgeKeys[1].Load(), wire::kKeyDown);
  EXPECT_EQ(c.edgeKeys[0].Load(), wire::kKeyUp);
  // The board-filling map, and the whole board as the active area with it.
  EXPECT_DOUBLE_EQ(c.calibration.PX.Load(), 65535.0 / 4096);
  EXPECT_DOUBLE_EQ(c.calibration.PY.Load(), 65535.0 / 2048);
  EXPECT_EQ(c.calibration.RightX.Load(), 4096);
  EXPECT_EQ(c.calibration.Bottom.Load(), 2048);
  EXPECT_EQ(c.hooks.calls, (std::vector<std::string>{"join", "tray 0", "calibrate on", "worker", "tray 1"}));
  EXPECT_LT(c.sim.clock.elapsed(), 10);  // replies after 1 ms each
}

TEST(ConnectBoard, ReopensAHeldChannelAfterAPause) {
  Connection c("");
  c.sim.link.Open();
  ASSERT_TRUE(c.connection.ConnectBoard());
  EXPECT_EQ(c.sim.port.opens(), 2);
  EXPECT_EQ(c.sim.port.closes(), 1);
  EXPECT_GE(c.sim.clock.elapsed(), 100);
}

TEST(ConnectBoard, DoesNothingUnlessNotConnectedAndEnabled) {
  Connection running("");
  running.runState.Store(RunStateValue::Running);
  EXPECT_FALSE(running.connection.ConnectBoard());
  Connection disabled("");
  disabled.startWhiteboard = 0;
  EXPECT_FALSE(disabled.connection.ConnectBoard());
  for (Connection* c : {&running, &disabled}) {
    EXPECT_TRUE(c->hooks.calls.empty());
    EXPECT_EQ(c->sim.port.opens(), 0);
  }
}

// A board that never answers, or is not there, fails the attempt within its time bounds: an open,
// two handshakes of at most one write and about 200 ms of polling each, and the 100 ms retry pause.
TEST(ConnectBoard, FailsInTimeOnABoardThatDoesNotAnswer) {
  struct Row {
    const char* name;
    const char* script;
    int opens;
  } rows[] = {
      {"muted", "mute on\n", 1},
      {"unplugged", "unplug\n", 1},
      {"answering too late", "latency 500\n", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Connection c(row.script);
    EXPECT_FALSE(c.connection.ConnectBoard());
    EXPECT_EQ(c.runState.Load(), RunStateValue::NotConnected);
    EXPECT_EQ(c.hooks.calls, (std::vector<std::string>{"join", "tray 0"}));
    EXPECT_LE(c.sim.clock.elapsed(), 2 * (100 + 200) + 100);
    EXPECT_EQ(c.sim.port.opens(), row.opens);
  }
}

TEST(ConnectBoard, HandshakeIsRetriedOnceAfterAHundredMilliseconds) {
  // The first handshake gets no reply in time; the second one does.
  Connection c("latency 150\nat 150\nlatency 1\n");
  ASSERT_TRUE(c.connection.ConnectBoard());
  EXPECT_GE(c.sim.clock.elapsed(), 200);
}

TEST(Exchange, SkipsStrayReportsAndDamagedRepliesWithinItsWindow) {
  // While muted the board sends only what the script says: a pen report, a reply with a bad
  // checksum, a reply to another command, then the real handshake reply at 60 ms.
  Connection c(
      "mute on\n"
      "touch 100 100\n"
      "raw 88 1B 04 00 00 00 00 00\n"
      "raw 88 2B 08 BB 00 00 00 00\n"
      "at 60\n"
      "raw 88 1B 04 A7 00 00 00 00\n");
  c.sim.link.Open();
  EXPECT_TRUE(c.connection.Handshake());
  EXPECT_EQ(c.sim.clock.elapsed(), 60);

  Connection late("mute on\nat 150\nraw 88 1B 04 A7 00 00 00 00\n");
  late.sim.link.Open();
  EXPECT_FALSE(late.connection.Handshake());
  EXPECT_GE(late.sim.clock.elapsed(), 100);
  EXPECT_LE(late.sim.clock.elapsed(), 200);
}

TEST(Exchange, ByteFourMustBeZeroForHandshakeAndAdOnly) {
  // AD reply with byte 4 set (checksum fixed) is ignored; the extent reply's byte 4 is data.
  Connection ad("mute on\nraw 88 2B 08 E6 01 00 2A 00\n");
  ad.sim.link.Open();
  EXPECT_FALSE(ad.connection.QueryAdValue());
  EXPECT_EQ(ad.calibration.AD.Load(), 0);

  Connection extent("extent 300 200\n");  // 0x012C: byte 4 is 0x01
  extent.sim.link.Open();
  EXPECT_TRUE(extent.connection.QueryBoardExtent());
  EXPECT_EQ(extent.calibration.LenX.Load(), 300);
}

TEST(QueryBoardExtent, BelowAHundredFallsBackAndFails) {
  struct Row {
    const char* extent;
    bool ok;
    int32_t lenX, lenY;
  } rows[] = {{"extent 99 500\n", false, 352, 224},
              {"extent 500 99\n", false, 352, 224},
              {"extent 100 100\n", true, 100, 100}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.extent);
    Connection c(row.extent);
    EXPECT_EQ(c.connection.ConnectBoard(), row.ok);
    EXPECT_EQ(c.calibration.LenX.Load(), row.lenX);
    EXPECT_EQ(c.calibration.LenY.Load(), row.lenY);
    EXPECT_EQ(c.runState.Load(), row.ok ? RunStateValue::Running : RunStateValue::NotConnected);
    // The fallback is a size only: the map and the active area stay the start-up ones.
    EXPECT_EQ(c.calibration.IsUncalibrated(), !row.ok);
    EXPECT_EQ(c.calibration.RightX.Load(), row.ok ? row.lenX : CalibrationData::kStartLenX);
  }
}

TEST(QueryBoardExtent, CalibratedMapIsLeftAlone) {
  Connection c("extent 2000 1500\n");
  c.calibration.PX = 65.9;
  c.calibration.PY = 1.0;
  c.calibration.OffsetX = -191.0;
  c.calibration.RightX = 287;
  ASSERT_TRUE(c.connection.ConnectBoard());
  EXPECT_EQ(c.calibration.LenX.Load(), 2000);
  EXPECT_EQ(c.calibration.PX.Load(), 65.9);
  EXPECT_EQ(c.calibration.PY.Load(), 1.0);
  EXPECT_EQ(c.calibration.OffsetX.Load(), -191.0);
  EXPECT_EQ(c.calibration.RightX.Load(), 287);
}

TEST(ConnectBoard, AFailedQueryLeavesTheExtentZeroedAndTheChannelOpen) {
  // Handshake answered, then the board goes quiet before the extent query.
  Connection c("at 1\nmute on\n");
  EXPECT_FALSE(c.connection.ConnectBoard());
  EXPECT_EQ(c.calibration.LenX.Load(), 0);
  EXPECT_EQ(c.calibration.LenY.Load(), 0);
  EXPECT_TRUE(c.sim.link.IsConnected());
}

}  // namespace
}  // namespace qvx
