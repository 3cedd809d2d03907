#include "board/wire_format.h"

#include <gtest/gtest.h>

#include <cstddef>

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


// `reply` with byte `at` set to `value` and its checksum made right again, so only the byte differs.
Block WithByte(Block reply, size_t at, uint8_t value) {
  reply[at] = value;
  reply[3] = PacketChecksum(reply.data());
  return reply;
}

TEST(ReplyParsers, RefuseABlockThatIsNotTheirReply) {
  struct Parser {
    const char* name;
    BoardCommand command;
    bool (*accepts)(const Block&, int);
  } parsers[] = {
      {"handshake", BoardCommand::Handshake,
       [](const Block& b, int n) { return ParseHandshakeReply(b, n).has_value(); }},
      {"extent", BoardCommand::Extent, [](const Block& b, int n) { return ParseExtentReply(b, n).has_value(); }},
      {"AD", BoardCommand::AdValue, [](const Block& b, int n) { return ParseAdReply(b, n).has_value(); }},
  };
  for (const Parser& parser : parsers) {
    SCOPED_TRACE(parser.name);
    const Block good = BuildReply(parser.command, {0, 0x7F, 0x20, 0x01}, {kKeyDown, kKeyUp, kKeyUp, kKeyUp});
    Block badChecksum = good;
    ++badChecksum[3];
    struct Row {
      const char* name;
      Block block;
      int bytesRead;
      bool accepted;
    } rows[] = {
        {"its reply", good, kReportSize, true},
        {"a short read, judged with the bytes before it", good, 1, true},
        {"bytes 8 on, outside the checksum", WithByte(good, 20, 0x55), kReportSize, true},
        {"nothing read", good, 0, false},
        {"a failed read", good, -1, false},
        {"another lead byte", WithByte(good, 0, 0x89), kReportSize, false},
        {"another command echoed", WithByte(good, 1, 0x3B), kReportSize, false},
        {"another constant", WithByte(good, 2, 0x05), kReportSize, false},
        {"a wrong checksum", badChecksum, kReportSize, false},
        {"a pen report", BuildReport({kStatusTouch, {}, 1, 1, 1, 1, {}}), kReportSize, false},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      EXPECT_EQ(parser.accepts(row.block, row.bytesRead), row.accepted);
    }
    for (const Parser& other : parsers) {
      if (other.command != parser.command) {
        EXPECT_FALSE(other.accepts(good, kReportSize)) << other.name;
      }
    }
  }
}

TEST(ReplyParsers, TakeTheirFieldsFromTheirBytes) {
  const KeyBytes keys{kKeyUp, kKeyDown, kKeyUp, kKeyDown};
  const std::optional<ExtentReply> extent =
      ParseExtentReply(BuildReply(BoardCommand::Extent, {0x10, 0x00, 0xFF, 0xFE}, keys), kReportSize);
  ASSERT_TRUE(extent);
  EXPECT_EQ(extent->lenX, 0x1000);
  EXPECT_EQ(extent->lenY, 0xFFFE);  // unsigned, big-endian
  EXPECT_EQ(extent->keys, keys);

  // The AD value is byte 6 alone; bytes 5 and 7 are covered by the checksum but carry nothing.
  EXPECT_EQ(ParseAdReply(BuildReply(BoardCommand::AdValue, {0, 0x55, 17, 0x66}, {}), kReportSize), 17);
}

}  // namespace
}  // namespace qvx::wire
