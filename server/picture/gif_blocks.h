// The GIF block walker: finds each frame of a GIF held in memory and copies it, with the file's
// header and global colour table, into a GIF of its own, because the platform decoders show only
// the first frame of a file. GIF data comes from outside: every length is checked against the end
// of the data before a byte is read, and a block that would run past it ends the walk.
//
//   header      "GIF" "87a"|"89a", width u16le @6, height u16le @8, packed @10 (bit 7: global
//               colour table of 3 * 2^((packed & 7) + 1) bytes follows the 13 bytes)
//   0x21 0xFF   application extension    14 bytes, then a sub-block chain
//   0x21 0xFE   comment extension         2 bytes, then a sub-block chain
//   0x21 0xF9   graphic control extension 8 bytes: packed @3 (disposal = bits 2-4), delay u16le @4
//   0x21 0x01   plain-text extension     15 bytes, then a sub-block chain
//   0x2C        image descriptor         11 bytes (left @1, top @3, width @5, height @7, packed @9
//               with a local colour table as above) + the local table, then a sub-block chain
//   0x3B        trailer                   1 byte
//   chain       size byte n, n bytes, ... until a size byte 0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qvx::picture {

using Bytes = std::span<const uint8_t>;

enum class BlockKind { kApplication, kComment, kGraphicControl, kPlainText, kImage, kTrailer, kUnknown };

// The kind of the block at `offset`; kUnknown past the end or for an extension label we do not know.
BlockKind KindAt(Bytes data, size_t offset);

// The length of the whole block at `offset`, or nothing when it is unknown or would run past the end.
std::optional<size_t> BlockLength(Bytes data, size_t offset);

// "GIF87a" or "GIF89a". Anything else, however close, is some other picture.
bool HasGifSignature(Bytes data);

struct GifHeader {
  uint16_t width = 0;  // logical screen, pixels
  uint16_t height = 0;
  size_t globalColourTableBytes = 0;
  // Header, logical screen descriptor and global colour table: the part every frame's GIF repeats.
  size_t PrefixBytes() const { return kLogicalScreenEnd + globalColourTableBytes; }

  static constexpr size_t kLogicalScreenEnd = 13;
};

// Nothing when the data is not a GIF or ends inside its logical screen or global colour table.
std::optional<GifHeader> ReadGifHeader(Bytes data);

// One frame as its image descriptor and graphic control extension give it. A frame without a
// graphic control extension has no delay value (delay 0, disposal 0).
struct FrameRecord {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t delay = 0;  // hundredths of a second
  uint32_t disposal = 0;
  bool hasControlExtension = false;

  friend bool operator==(const FrameRecord&, const FrameRecord&) = default;
};

// A graphic block: an optional graphic control extension with any application or comment
// extensions after it, and the image or plain-text block that ends it; [begin, end) of the data.
struct GraphicBlock {
  size_t begin = 0;
  size_t end = 0;
  FrameRecord record;
};

// The first graphic block at or after `offset`, skipping application and comment extensions before
// it. Nothing at the trailer, at an unknown block (a second graphic control extension before the
// image counts as one), or when a block runs past the end.
std::optional<GraphicBlock> NextGraphicBlock(Bytes data, size_t offset);

// Counts a GIF's frames and extracts them one after another. Both walk the same way, so the count
// is the number of frames that extraction yields.
class GifWalker {
 public:
  struct Frame {
    FrameRecord record;
    std::vector<uint8_t> gif;  // header + global colour table + the frame's bytes + trailer
  };

  GifWalker(Bytes data, const GifHeader& header) : data_(data), header_(header), offset_(header.PrefixBytes()) {}

  size_t CountGraphicBlocks() const;
  // The next frame as a GIF of its own; nothing once the walk has ended.
  std::optional<Frame> ExtractNextFrame();

 private:
  Bytes data_;
  GifHeader header_;
  size_t offset_;
};

}  // namespace qvx::picture
