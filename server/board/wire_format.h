// The board's wire formats, in one place: the 32-byte pen report, the 8-byte command packet and the
// reply packet. The server decodes them and the simulator builds them with the same code. Multi-byte
// values are big-endian. Nothing here does I/O.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace qvx::wire {

inline constexpr int kReportSize = 32;  // a read asks for this much, for reports and replies alike
inline constexpr int kCommandSize = 8;

inline constexpr uint8_t kReplyLead = 0x88;  // leads both replies and pen reports
inline constexpr uint8_t kCommandLead = 0xB8;
inline constexpr uint8_t kCommandFixedByte = 0x04;

inline constexpr uint8_t kStatusTouch = 0xB6;
inline constexpr uint8_t kStatusMultiTouch = 0xB7;
inline constexpr uint8_t kStatusRelease = 0xB8;
inline constexpr uint8_t kStatusIdle = 0xB9;

inline constexpr uint8_t kKeyDown = 0xBD;
inline constexpr uint8_t kKeyUp = 0xBA;
inline constexpr int kEdgeKeyCount = 4;

using Block = std::array<uint8_t, kReportSize>;
using CommandPacket = std::array<uint8_t, kCommandSize>;
using KeyBytes = std::array<uint8_t, kEdgeKeyCount>;

// Pen report:
//
//   0      1      2      3      4   5-6   7   8-9   10  11-12  13  14-15  16..27  28 29 30 31
//   0x88 status  (n/a) cksum   w1  X1    w2  X2    w3  Y1+LenX w4 Y2+LenX (n/a)  key1..key4
//
// The checksum is the sum of the other 31 bytes modulo 256. A weight byte counts as byte / 10. The Y
// readings on the wire carry the board's X extent added.
inline constexpr int kReportStatus = 1;
inline constexpr int kReportChecksum = 3;
inline constexpr int kReportKeys = 28;

struct ReportFields {
  uint8_t status = 0;
  std::array<uint8_t, 4> weightBytes{};  // bytes 4, 7, 10, 13
  uint16_t x1 = 0;
  uint16_t x2 = 0;
  uint16_t y1Wire = 0;  // Y reading plus the X extent
  uint16_t y2Wire = 0;
  KeyBytes keys{};
};

uint8_t ReportChecksum(const Block& block);
bool HasReportMarkerAndChecksum(const Block& block);
ReportFields ParseReport(const Block& block);
// A well-formed report (marker, fields, correct checksum); the uninterpreted bytes are zero.
Block BuildReport(const ReportFields& fields);

// Command packet (host to board) and reply packet (board to host):
//
//   command:  0xB8  code  0x04      cksum  payload[4] (zero)
//   reply:    0x88  code  constant  cksum  data[4]  (20 bytes n/a)  key1..key4 (extent reply only)
//
// Both checksums are the sum of bytes 0-2 and 4-7 modulo 256; reply bytes 8-31 are not covered.
enum class BoardCommand : uint8_t { Handshake = 0x1B, Extent = 0x0B, AdValue = 0x2B };

struct CommandSpec {
  BoardCommand command;
  uint8_t replyConstant;
  bool replyByte4MustBeZero;  // byte 4 is data only in the extent reply
};

const CommandSpec& SpecOf(BoardCommand command);
uint8_t PacketChecksum(const uint8_t* packet);
CommandPacket BuildCommand(BoardCommand command);
// The command a host wrote, if it is one of the three with a correct packet.
std::optional<BoardCommand> ParseCommand(const uint8_t* data, int length);

// Whether `buffer` (of which `bytesRead` came from the last read) is the reply to `command`. A read
// of at least one byte is judged together with whatever the buffer held before it.
bool IsValidReply(BoardCommand command, const Block& buffer, int bytesRead);
Block BuildReply(BoardCommand command, const std::array<uint8_t, 4>& data, const KeyBytes& keys);

// The three replies' data, each parsed from a buffer as IsValidReply judges it; nothing when the
// buffer is not that reply.
//
//   handshake:  0x88  0x1B  0x04  cksum  0x00  (n/a)  (n/a)  (n/a)
//
// The handshake's reply carries nothing but its being there.
struct HandshakeReply {};
std::optional<HandshakeReply> ParseHandshakeReply(const Block& buffer, int bytesRead);

//   extent:     0x88  0x0B  0xDD  cksum  LenX (4-5)  LenY (6-7)  (20 bytes n/a)  key1..key4 (28-31)
//
// The edge keys' states as the board holds them at the connection.
struct ExtentReply {
  uint16_t lenX = 0;
  uint16_t lenY = 0;
  KeyBytes keys{};
};
std::optional<ExtentReply> ParseExtentReply(const Block& buffer, int bytesRead);

//   AD value:   0x88  0x2B  0x08  cksum  0x00  (n/a)  AD  (n/a)
std::optional<uint8_t> ParseAdReply(const Block& buffer, int bytesRead);

inline uint16_t ReadBigEndian16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

}  // namespace qvx::wire
