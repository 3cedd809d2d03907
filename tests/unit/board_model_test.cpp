#include "board_model.h"

#include <gtest/gtest.h>

#include "support/simulated_board.h"

namespace qvx::sim {
namespace {

using test::ParseOrDie;

const wire::CommandPacket kHandshake = wire::BuildCommand(wire::BoardCommand::Handshake);

std::vector<int64_t> DrainDueTimes(BoardModel& board) {
  std::vector<int64_t> times;
  while (board.HasBlock()) {
    times.push_back(board.FrontBlock().due);
    board.PopBlock();
  }
  return times;
}

TEST(BoardModel, AnswersCommandsAfterTheLatencyInForceWhenWritten) {
  BoardModel board(ParseOrDie("latency 20\nextent 300 200\nad 9\nkeys BD BA BA BA\nat 10\nlatency 1\nextent 999 999\n"));
  ASSERT_TRUE(board.ConnectHost());
  board.AdvanceTo(0);
  const wire::CommandPacket extent = wire::BuildCommand(wire::BoardCommand::Extent);
  board.HostWrote(extent.data(), 8, 0);
  board.AdvanceTo(19);
  EXPECT_FALSE(board.HasBlock());
  EXPECT_EQ(board.NextEventTime(), 20);
  board.AdvanceTo(20);
  ASSERT_TRUE(board.HasBlock());
  const wire::Block reply = board.FrontBlock().bytes;
  EXPECT_TRUE(wire::IsValidReply(wire::BoardCommand::Extent, reply, 32));
  EXPECT_EQ(wire::ReadBigEndian16(&reply[4]), 300);  // the setup of time 0, not of time 10
  EXPECT_EQ(reply[28], 0xBD);

  board.PopBlock();
  const wire::CommandPacket ad = wire::BuildCommand(wire::BoardCommand::AdValue);
  board.HostWrote(ad.data(), 8, 20);
  board.AdvanceTo(21);
  ASSERT_TRUE(board.HasBlock());
  EXPECT_EQ(board.FrontBlock().bytes[6], 9);
  EXPECT_EQ(board.FrontBlock().due, 21);
}

TEST(BoardModel, IgnoresWhatIsNotACommandAndStaysQuietWhenMuted) {
  BoardModel board(ParseOrDie("mute on\nat 50\nmute off\n"));
  board.ConnectHost();
  board.AdvanceTo(0);
  board.HostWrote(kHandshake.data(), 8, 0);
  const uint8_t junk[8] = {0xB8, 0x1B, 0x04, 0x00, 0, 0, 0, 0};  // bad checksum
  board.AdvanceTo(50);
  board.HostWrote(junk, 8, 50);
  board.HostWrote(kHandshake.data(), 7, 50);
  board.AdvanceTo(1000);
  EXPECT_FALSE(board.HasBlock());
  board.HostWrote(kHandshake.data(), 8, 1000);
  board.AdvanceTo(1001);
  EXPECT_TRUE(board.HasBlock());
}

TEST(BoardModel, EachCommandIsAnsweredAsItsReplyModeSays) {
  BoardModel board(ParseOrDie("reply extent silent\nreply ad badsum\n"));
  ASSERT_TRUE(board.ConnectHost());
  board.AdvanceTo(0);
  for (const wire::BoardCommand command :
       {wire::BoardCommand::Handshake, wire::BoardCommand::Extent, wire::BoardCommand::AdValue}) {
    const wire::CommandPacket packet = wire::BuildCommand(command);
    board.HostWrote(packet.data(), 8, 0);
  }
  board.AdvanceTo(10);
  ASSERT_TRUE(board.HasBlock());
  EXPECT_TRUE(wire::IsValidReply(wire::BoardCommand::Handshake, board.FrontBlock().bytes, 32));
  board.PopBlock();
  ASSERT_TRUE(board.HasBlock());  // the AD reply; the extent query got none
  EXPECT_EQ(board.FrontBlock().bytes[2], wire::BuildReply(wire::BoardCommand::AdValue, {}, {})[2]);
  EXPECT_FALSE(wire::IsValidReply(wire::BoardCommand::AdValue, board.FrontBlock().bytes, 32));
  board.PopBlock();
  EXPECT_FALSE(board.HasBlock());
}

TEST(BoardModel, ReportsReachOnlyAConnectedHost) {
  BoardModel board(ParseOrDie("idle\nat 10\nidle\nat 20\nidle\nat 30\nidle\n"));
  board.AdvanceTo(5);  // nobody connected: lost
  board.ConnectHost();
  board.AdvanceTo(10);
  board.DisconnectHost();
  EXPECT_FALSE(board.HasBlock());  // a close discards what was not read
  board.AdvanceTo(20);
  board.ConnectHost();  // a host that comes back is accepted again
  board.AdvanceTo(30);
  EXPECT_EQ(DrainDueTimes(board), std::vector<int64_t>{30});
}

TEST(BoardModel, ScriptBlocksComeBeforeRepliesDueAtTheSameTime) {
  BoardModel board(ParseOrDie("at 1\nidle\n"));
  board.ConnectHost();
  board.AdvanceTo(0);
  board.HostWrote(kHandshake.data(), 8, 0);  // reply due at 1
  board.AdvanceTo(1);
  ASSERT_TRUE(board.HasBlock());
  EXPECT_EQ(board.FrontBlock().bytes[1], wire::kStatusIdle);
  board.PopBlock();
  EXPECT_EQ(board.FrontBlock().bytes[1], 0x1B);
}

TEST(BoardModel, UnplugKeepsWhatWasSentAndRefusesHostsUntilPlug) {
  BoardModel board(ParseOrDie("idle\nat 5\nunplug\nidle\nat 9\nplug\n"));
  ASSERT_TRUE(board.ConnectHost());
  EXPECT_FALSE(board.ConnectHost());  // one host at a time
  board.AdvanceTo(0);
  board.HostWrote(kHandshake.data(), 8, 4);  // reply due at 5, after the unplug
  board.AdvanceTo(5);
  EXPECT_TRUE(board.hostSevered());
  EXPECT_FALSE(board.HostWrote(kHandshake.data(), 8, 5));
  EXPECT_EQ(DrainDueTimes(board), std::vector<int64_t>{0});
  board.DisconnectHost();
  EXPECT_FALSE(board.ConnectHost());
  board.AdvanceTo(9);
  EXPECT_TRUE(board.ConnectHost());
}

TEST(VirtualBoardPort, ReadWaitsForTheNextBlockWithinItsTimeOut) {
  test::SimulatedBoard sim("at 250\nidle\nat 340\nidle\n");
  ASSERT_EQ(sim.link.Open(), 1);
  uint8_t buffer[32]{};
  EXPECT_EQ(sim.link.Read(buffer, 32), 0);
  EXPECT_EQ(sim.clock.elapsed(), 100);
  EXPECT_EQ(sim.link.Read(buffer, 32), 0);
  EXPECT_EQ(sim.link.Read(buffer, 32), 32);  // due at 250, within 200 + 100
  EXPECT_EQ(sim.clock.elapsed(), 250);
  EXPECT_EQ(sim.link.Read(buffer, 32), 32);  // due at 340 = 250 + 90
  EXPECT_EQ(sim.clock.elapsed(), 340);
}

}  // namespace
}  // namespace qvx::sim
