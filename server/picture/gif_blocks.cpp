#include "picture/gif_blocks.h"

#include <algorithm>

namespace qvx::picture {
namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kApplicationLabel = 0xFF;
constexpr uint8_t kCommentLabel = 0xFE;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kPlainTextLabel = 0x01;

constexpr size_t kApplicationFixed = 14;
constexpr size_t kCommentFixed = 2;
constexpr size_t kGraphicControlLength = 8;
constexpr size_t kPlainTextFixed = 15;
constexpr size_t kImageFixed = 11;
constexpr size_t kImagePackedOffset = 9;
constexpr size_t kScreenPackedOffset = 10;

constexpr uint8_t kColourTableFlag = 0x80;

uint16_t U16At(Bytes data, size_t offset) {
  return static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8));
}

size_t ColourTableBytes(uint8_t packed) {
  if ((packed & kColourTableFlag) == 0) return 0;
  return size_t{3} << ((packed & 7) + 1);
}

// Whether `length` bytes from `offset` lie inside the data (offset itself may be past it).
bool Fits(Bytes data, size_t offset, size_t length) {
  return offset <= data.size() && length <= data.size() - offset;
}

// Size bytes and their sub-blocks up to and including the zero terminator.
std::optional<size_t> ChainLength(Bytes data, size_t start) {
  size_t pos = start;
  while (pos < data.size()) {
    const size_t n = data[pos];
    if (n == 0) return pos + 1 - start;
    pos += n + 1;
  }
  return std::nullopt;
}

std::optional<size_t> FixedThenChain(Bytes data, size_t offset, size_t fixed) {
  if (!Fits(data, offset, fixed)) return std::nullopt;
  const auto chain = ChainLength(data, offset + fixed);
  if (!chain) return std::nullopt;
  return fixed + *chain;
}

bool IsSkippedExtension(BlockKind kind) { return kind == BlockKind::kApplication || kind == BlockKind::kComment; }

// Past any application and comment extensions from `offset`; nothing when one runs past the end.
std::optional<size_t> SkipExtensions(Bytes data, size_t offset) {
  while (IsSkippedExtension(KindAt(data, offset))) {
    const auto length = BlockLength(data, offset);
    if (!length) return std::nullopt;
    offset += *length;
  }
  return offset;
}

}  // namespace

BlockKind KindAt(Bytes data, size_t offset) {
  if (offset >= data.size()) return BlockKind::kUnknown;
  switch (data[offset]) {
    case kImageSeparator:
      return BlockKind::kImage;
    case kTrailer:
      return BlockKind::kTrailer;
    case kExtensionIntroducer:
      break;
    default:
      return BlockKind::kUnknown;
  }
  if (offset + 1 >= data.size()) return BlockKind::kUnknown;
  switch (data[offset + 1]) {
    case kApplicationLabel:
      return BlockKind::kApplication;
    case kCommentLabel:
      return BlockKind::kComment;
    case kGraphicControlLabel:
      return BlockKind::kGraphicControl;
    case kPlainTextLabel:
      return BlockKind::kPlainText;
    default:
      return BlockKind::kUnknown;
  }
}

std::optional<size_t> BlockLength(Bytes data, size_t offset) {
  switch (KindAt(data, offset)) {
    case BlockKind::kApplication:
      return FixedThenChain(data, offset, kApplicationFixed);
    case BlockKind::kComment:
      return FixedThenChain(data, offset, kCommentFixed);
    case BlockKind::kGraphicControl:
      if (!Fits(data, offset, kGraphicControlLength)) return std::nullopt;
      return kGraphicControlLength;
    case BlockKind::kPlainText:
      return FixedThenChain(data, offset, kPlainTextFixed);
    case BlockKind::kImage:
      if (!Fits(data, offset, kImagePackedOffset + 1)) return std::nullopt;
      return FixedThenChain(data, offset, kImageFixed + ColourTableBytes(data[offset + kImagePackedOffset]));
    case BlockKind::kTrailer:
      return size_t{1};
    case BlockKind::kUnknown:
      return std::nullopt;
  }
  return std::nullopt;
}

bool HasGifSignature(Bytes data) {
  static constexpr uint8_t k87a[] = {'G', 'I', 'F', '8', '7', 'a'};
  static constexpr uint8_t k89a[] = {'G', 'I', 'F', '8', '9', 'a'};
  if (data.size() < sizeof(k87a)) return false;
  const Bytes head = data.first(sizeof(k87a));
  return std::ranges::equal(head, k87a) || std::ranges::equal(head, k89a);
}

std::optional<GifHeader> ReadGifHeader(Bytes data) {
  if (!HasGifSignature(data) || data.size() < GifHeader::kLogicalScreenEnd) return std::nullopt;
  GifHeader header;
  header.width = U16At(data, 6);
  header.height = U16At(data, 8);
  header.globalColourTableBytes = ColourTableBytes(data[kScreenPackedOffset]);
  if (data.size() < header.PrefixBytes()) return std::nullopt;
  return header;
}

std::optional<GraphicBlock> NextGraphicBlock(Bytes data, size_t offset) {
  auto pos = SkipExtensions(data, offset);
  if (!pos) return std::nullopt;
  GraphicBlock block;
  block.begin = *pos;

  if (KindAt(data, *pos) == BlockKind::kGraphicControl) {
    if (!BlockLength(data, *pos)) return std::nullopt;
    const uint8_t packed = data[*pos + 3];
    block.record.hasControlExtension = true;
    block.record.disposal = (packed >> 2) & 7u;
    block.record.delay = U16At(data, *pos + 4);
    pos = SkipExtensions(data, *pos + kGraphicControlLength);
    if (!pos) return std::nullopt;
  }

  const BlockKind kind = KindAt(data, *pos);
  if (kind != BlockKind::kImage && kind != BlockKind::kPlainText) return std::nullopt;
  const auto length = BlockLength(data, *pos);
  if (!length) return std::nullopt;
  if (kind == BlockKind::kImage) {
    block.record.left = U16At(data, *pos + 1);
    block.record.top = U16At(data, *pos + 3);
    block.record.width = U16At(data, *pos + 5);
    block.record.height = U16At(data, *pos + 7);
  }
  block.end = *pos + *length;
  return block;
}

size_t GifWalker::CountGraphicBlocks() const {
  size_t count = 0;
  size_t offset = header_.PrefixBytes();
  while (const auto block = NextGraphicBlock(data_, offset)) {
    ++count;
    offset = block->end;
  }
  return count;
}

std::optional<GifWalker::Frame> GifWalker::ExtractNextFrame() {
  const auto block = NextGraphicBlock(data_, offset_);
  if (!block) return std::nullopt;
  offset_ = block->end;

  Frame frame;
  frame.record = block->record;
  const Bytes prefix = data_.first(header_.PrefixBytes());
  const Bytes body = data_.subspan(block->begin, block->end - block->begin);
  frame.gif.reserve(prefix.size() + body.size() + 1);
  frame.gif.insert(frame.gif.end(), prefix.begin(), prefix.end());
  frame.gif.insert(frame.gif.end(), body.begin(), body.end());
  frame.gif.push_back(kTrailer);
  return frame;
}

}  // namespace qvx::picture
