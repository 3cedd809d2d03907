#include "board/wire_format.h"

#include <gtest/gtest.h>

namespace qvx::wire {
namespace {

TEST(WireFormat, CommandsAreByteForByteThePackets) {
  struct Row {
    BoardCommand command;
    CommandPacket packet;
  };
  const Row rows[] = {
      {BoardCommand::Handshake, {0xB8, 0x1B, 0x04, 0xD7, 0, 0, 0, 0}},
      {BoardCommand::Extent, {0xB8, 0x0B, 0x04, 0xC7, 0, 0, 0, 0}},
      {BoardCommand::AdValue, {0xB8, 0x2B, 0x04, 0xE7, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.command));
    EXPECT_EQ(BuildCommand(row.command), row.packet);
    EXPECT_EQ(ParseCommand(row.packet.data(), kCommandSize), row.command);
  }
}

TEST(WireFormat, ParseCommandRejectsDamagedOrShortPackets) {
  CommandPacket p = BuildCommand(BoardCommand::Extent);
  EXPECT_FALSE(ParseCommand(p.data(), 7));
  EXPECT_FALSE(ParseCommand(nullptr, 8));
  p[3] ^= 1;
  EXPECT_FALSE(ParseCommand(p.data(), 8));
  CommandPacket unknown{0xB8, 0x3B, 0x04, 0, 0, 0, 0, 0};
  unknown[3] = PacketChecksum(unknown.data());
  EXPECT_FALSE(ParseCommand(unknown.data(), 8));
}

TEST(WireFormat, ReportChecksumCoversEveryByteButItself) {
  ReportFields f;
  f.status = kStatusTouch;
  f.weightBytes = {100, 100, 100, 100};
  f.x1 = 0x1234;
  f.y2Wire = 0xFFFF;
  f.keys = {kKeyUp, kKeyDown, kKeyUp, kKeyUp};
  Block b = BuildReport(f);
  EXPECT_TRUE(HasReportMarkerAndChecksum(b));
  for (size_t i = 0; i < b.size(); ++i) {
    if (i == 3) continue;
    Block damaged = b;
    damaged[i] ^= 0x40;
    EXPECT_FALSE(HasReportMarkerAndChecksum(damaged)) << "byte " << i;
  }
  const ReportFields back = ParseReport(b);
  EXPECT_EQ(back.x1, 0x1234);
  EXPECT_EQ(back.y2Wire, 0xFFFF);
  EXPECT_EQ(back.keys, f.keys);
}

TEST(WireFormat, ReplyChecksumLeavesBytesEightOnOut) {
  Block reply = BuildReply(BoardCommand::Extent, {0x10, 0x00, 0x08, 0x00}, {kKeyDown, kKeyUp, kKeyUp, kKeyUp});
  EXPECT_TRUE(IsValidReply(BoardCommand::Extent, reply, 32));
  EXPECT_EQ(reply[28], kKeyDown);
  reply[20] = 0x55;  // not covered
  EXPECT_TRUE(IsValidReply(BoardCommand::Extent, reply, 32));
  reply[5] ^= 1;
  EXPECT_FALSE(IsValidReply(BoardCommand::Extent, reply, 32));
}

TEST(WireFormat, ReplyByteFourIsDataOnlyForTheExtent) {
  for (BoardCommand c : {BoardCommand::Handshake, BoardCommand::AdValue, BoardCommand::Extent}) {
    SCOPED_TRACE(static_cast<int>(c));
    const Block reply = BuildReply(c, {1, 0, 7, 0}, {});
    EXPECT_EQ(IsValidReply(c, reply, 32), c == BoardCommand::Extent);
  }
}

TEST(WireFormat, ReplyMustEchoItsCommandAndConstant) {
  const Block handshake = BuildReply(BoardCommand::Handshake, {}, {});
  EXPECT_FALSE(IsValidReply(BoardCommand::AdValue, handshake, 32));
  EXPECT_FALSE(IsValidReply(BoardCommand::Handshake, handshake, 0));
  Block wrongConstant = handshake;
  wrongConstant[2] = 0xDD;
  wrongConstant[3] = PacketChecksum(wrongConstant.data());
  EXPECT_FALSE(IsValidReply(BoardCommand::Handshake, wrongConstant, 32));
}

}  // namespace
}  // namespace qvx::wire
