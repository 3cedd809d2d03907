#include "board/wire_format.h"

namespace qvx::wire {
namespace {

constexpr CommandSpec kCommands[] = {
    {BoardCommand::Handshake, 0x04, true},
    {BoardCommand::Extent, 0xDD, false},
    {BoardCommand::AdValue, 0x08, true},
};

void WriteBigEndian16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v & 0xFF);
}

}  // namespace

uint8_t ReportChecksum(const Block& block) {
  // Every byte but the checksum's own: the whole sum less that byte, a loop the compiler vectorises.
  unsigned sum = 0;
  for (const uint8_t byte : block) sum += byte;
  sum -= block[kReportChecksum];
  return static_cast<uint8_t>(sum & 0xFF);
}

bool HasReportMarkerAndChecksum(const Block& block) {
  return block[0] == kReplyLead && block[kReportChecksum] == ReportChecksum(block);
}

ReportFields ParseReport(const Block& b) {
  ReportFields f;
  f.status = b[kReportStatus];
  f.weightBytes = {b[4], b[7], b[10], b[13]};
  f.x1 = ReadBigEndian16(&b[5]);
  f.x2 = ReadBigEndian16(&b[8]);
  f.y1Wire = ReadBigEndian16(&b[11]);
  f.y2Wire = ReadBigEndian16(&b[14]);
  for (int k = 0; k < kEdgeKeyCount; ++k) f.keys[static_cast<size_t>(k)] = b[static_cast<size_t>(kReportKeys + k)];
  return f;
}

Block BuildReport(const ReportFields& f) {
  Block b{};
  b[0] = kReplyLead;
  b[kReportStatus] = f.status;
  b[4] = f.weightBytes[0];
  WriteBigEndian16(&b[5], f.x1);
  b[7] = f.weightBytes[1];
  WriteBigEndian16(&b[8], f.x2);
  b[10] = f.weightBytes[2];
  WriteBigEndian16(&b[11], f.y1Wire);
  b[13] = f.weightBytes[3];
  WriteBigEndian16(&b[14], f.y2Wire);
  for (int k = 0; k < kEdgeKeyCount; ++k) b[static_cast<size_t>(kReportKeys + k)] = f.keys[static_cast<size_t>(k)];
  b[kReportChecksum] = ReportChecksum(b);
  return b;
}

const CommandSpec& SpecOf(BoardCommand command) {
  for (const CommandSpec& spec : kCommands) {
    if (spec.command == command) return spec;
  }
  return kCommands[0];  // unreachable: every enumerator is in the table
}

uint8_t PacketChecksum(const uint8_t* p) {
  const unsigned sum = 0u + p[0] + p[1] + p[2] + p[4] + p[5] + p[6] + p[7];
  return static_cast<uint8_t>(sum & 0xFF);
}

CommandPacket BuildCommand(BoardCommand command) {
  CommandPacket p{kCommandLead, static_cast<uint8_t>(command), kCommandFixedByte, 0, 0, 0, 0, 0};
  p[3] = PacketChecksum(p.data());
  return p;
}

std::optional<BoardCommand> ParseCommand(const uint8_t* data, int length) {
  if (data == nullptr || length < kCommandSize) return std::nullopt;
  if (data[0] != kCommandLead || data[2] != kCommandFixedByte || data[3] != PacketChecksum(data)) {
    return std::nullopt;
  }
  for (const CommandSpec& spec : kCommands) {
    if (static_cast<uint8_t>(spec.command) == data[1]) return spec.command;
  }
  return std::nullopt;
}

bool IsValidReply(BoardCommand command, const Block& b, int bytesRead) {
  const CommandSpec& spec = SpecOf(command);
  return bytesRead >= 1 && b[0] == kReplyLead && b[1] == static_cast<uint8_t>(command) &&
         b[2] == spec.replyConstant && (!spec.replyByte4MustBeZero || b[4] == 0) &&
         b[3] == PacketChecksum(b.data());
}

std::optional<HandshakeReply> ParseHandshakeReply(const Block& b, int bytesRead) {
  if (!IsValidReply(BoardCommand::Handshake, b, bytesRead)) return std::nullopt;
  return HandshakeReply{};
}

std::optional<ExtentReply> ParseExtentReply(const Block& b, int bytesRead) {
  if (!IsValidReply(BoardCommand::Extent, b, bytesRead)) return std::nullopt;
  ExtentReply reply;
  reply.lenX = ReadBigEndian16(&b[4]);
  reply.lenY = ReadBigEndian16(&b[6]);
  for (size_t k = 0; k < reply.keys.size(); ++k) reply.keys[k] = b[static_cast<size_t>(kReportKeys) + k];
  return reply;
}

std::optional<uint8_t> ParseAdReply(const Block& b, int bytesRead) {
  if (!IsValidReply(BoardCommand::AdValue, b, bytesRead)) return std::nullopt;
  return b[6];
}

Block BuildReply(BoardCommand command, const std::array<uint8_t, 4>& data, const KeyBytes& keys) {
  Block b{};
  b[0] = kReplyLead;
  b[1] = static_cast<uint8_t>(command);
  b[2] = SpecOf(command).replyConstant;
  for (size_t i = 0; i < 4; ++i) b[4 + i] = data[i];
  if (command == BoardCommand::Extent) {
    for (size_t k = 0; k < keys.size(); ++k) b[static_cast<size_t>(kReportKeys) + k] = keys[k];
  }
  b[3] = PacketChecksum(b.data());
  return b;
}

}  // namespace qvx::wire
