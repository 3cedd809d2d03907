// Arbitrary data into the GIF block walker and the frame splitter: no read outside the data, the
// count equals the frames split out, and each frame's GIF is exactly the file's prefix, the frame's
// bytes and a trailer, holding that one frame with the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "picture/gif_blocks.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qvx::picture;
  const Bytes bytes(data, size);
  // Every offset, so a block is also tried where no walk from the header would reach.
  for (size_t offset = 0; offset <= size; ++offset) {
    const auto length = BlockLength(bytes, offset);
    if (length) Check(*length >= 1 && *length <= size - offset);
  }

  const auto header = ReadGifHeader(bytes);
  if (!header) return 0;
  Check(header->PrefixBytes() <= size);
  GifWalker walker(bytes, *header);
  const size_t count = walker.CountGraphicBlocks();
  size_t frames = 0;
  while (const auto frame = walker.ExtractNextFrame()) {
    ++frames;
    Check(frame->gif.size() > header->PrefixBytes() + 1 && frame->gif.back() == 0x3B);
    const auto again = ReadGifHeader(frame->gif);
    Check(again.has_value());
    GifWalker single(frame->gif, *again);
    Check(single.CountGraphicBlocks() == 1);
    const auto only = single.ExtractNextFrame();
    Check(only && only->record == frame->record && only->gif == frame->gif);
  }
  Check(frames == count);
  return 0;
}
