// Small, valid GIF files built block by block for the picture tests: each frame is one solid colour
// from its own local colour table, so a decoder, real or fake, shows which frame it was given. The
// builder also gives each frame as the one-frame GIF that splitting the file must produce.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvx::test {

using GifBytes = std::vector<uint8_t>;

struct FixtureFrame {
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t width = 4;
  uint16_t height = 4;
  uint32_t colour = 0x0000FF;  // 0x00BBGGRR, as the control's colours
  bool controlExtension = true;
  uint16_t delay = 10;
  uint8_t disposal = 1;
};

class GifBuilder {
 public:
  // `globalColours` entries of 0x00BBGGRR; none means no global colour table.
  GifBuilder(uint16_t width, uint16_t height, std::vector<uint32_t> globalColours = {0x000000, 0xFFFFFF},
             const char* version = "89a") {
    Append(prefix_, "GIF");
    Append(prefix_, version);
    Put16(prefix_, width);
    Put16(prefix_, height);
    prefix_.push_back(globalColours.empty() ? uint8_t{0} : static_cast<uint8_t>(0x80 | TableBits(globalColours.size())));
    prefix_.push_back(0);  // background colour index
    prefix_.push_back(0);  // aspect ratio
    if (!globalColours.empty()) PutColourTable(prefix_, globalColours);
  }

  GifBuilder& Frame(const FixtureFrame& frame) {
    GifBytes block;
    if (frame.controlExtension) {
      block = {0x21, 0xF9, 0x04, static_cast<uint8_t>(frame.disposal << 2)};
      Put16(block, frame.delay);
      block.push_back(0);  // transparent colour index
      block.push_back(0);  // terminator
      block.insert(block.end(), pendingBetween_.begin(), pendingBetween_.end());
      pendingBetween_.clear();
    }
    const GifBytes image = Image(frame);
    block.insert(block.end(), image.begin(), image.end());
    frames_.push_back(block);
    body_.insert(body_.end(), block.begin(), block.end());
    return *this;
  }

  // An extension between a frame's graphic control extension and its image: call before Frame.
  GifBuilder& CommentInsideNextFrame(const std::string& text) {
    const GifBytes comment = Comment(text);
    pendingBetween_.insert(pendingBetween_.end(), comment.begin(), comment.end());
    return *this;
  }

  GifBuilder& CommentBlock(const std::string& text) { return Raw(Comment(text)); }
  GifBuilder& LoopExtension() {
    GifBytes b = {0x21, 0xFF, 0x0B};
    Append(b, "NETSCAPE2.0");
    b.insert(b.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
    return Raw(b);
  }
  GifBuilder& Raw(const GifBytes& bytes) {
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  GifBytes Bytes() const {
    GifBytes all = prefix_;
    all.insert(all.end(), body_.begin(), body_.end());
    all.push_back(0x3B);
    return all;
  }
  // Frame `index` alone: header, global colour table, its blocks and a trailer.
  GifBytes FrameGif(size_t index) const {
    GifBytes one = prefix_;
    one.insert(one.end(), frames_.at(index).begin(), frames_.at(index).end());
    one.push_back(0x3B);
    return one;
  }
  size_t FrameCount() const { return frames_.size(); }

  static GifBytes Comment(const std::string& text) {
    GifBytes b = {0x21, 0xFE};
    PutSubBlocks(b, GifBytes(text.begin(), text.end()));
    return b;
  }

 private:
  static void Append(GifBytes& out, const char* text) {
    for (; *text != '\0'; ++text) out.push_back(static_cast<uint8_t>(*text));
  }
  static void Put16(GifBytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  static uint8_t TableBits(size_t entries) {
    uint8_t bits = 0;
    while ((size_t{2} << bits) < entries) ++bits;
    return bits;
  }
  static void PutColourTable(GifBytes& out, const std::vector<uint32_t>& colours) {
    const size_t entries = size_t{2} << TableBits(colours.size());
    for (size_t i = 0; i < entries; ++i) {
      const uint32_t c = i < colours.size() ? colours[i] : 0;
      out.push_back(static_cast<uint8_t>(c & 0xFF));          // red
      out.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));   // green
      out.push_back(static_cast<uint8_t>((c >> 16) & 0xFF));  // blue
    }
  }
  static void PutSubBlocks(GifBytes& out, const GifBytes& data) {
    for (size_t pos = 0; pos < data.size(); pos += 255) {
      const size_t n = data.size() - pos < 255 ? data.size() - pos : 255;
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                 data.begin() + static_cast<std::ptrdiff_t>(pos + n));
    }
    out.push_back(0);
  }

  // Every pixel is index 0 of a two-entry local table. LZW with 2-bit pixels: codes are 3 bits wide,
  // and a clear code before every two pixels keeps them so (the table never reaches 8 entries).
  static GifBytes Image(const FixtureFrame& frame) {
    GifBytes b = {0x2C};
    Put16(b, frame.left);
    Put16(b, frame.top);
    Put16(b, frame.width);
    Put16(b, frame.height);
    b.push_back(0x80);  // local colour table of two entries
    PutColourTable(b, {frame.colour, 0x000000});
    constexpr uint8_t kMinCodeSize = 2;
    constexpr uint32_t kClear = 4;
    constexpr uint32_t kEnd = 5;
    b.push_back(kMinCodeSize);
    GifBytes packed;
    uint32_t acc = 0;
    int bits = 0;
    auto code = [&](uint32_t c) {
      acc |= c << bits;
      bits += 3;
      while (bits >= 8) {
        packed.push_back(static_cast<uint8_t>(acc & 0xFF));
        acc >>= 8;
        bits -= 8;
      }
    };
    const size_t pixels = size_t{frame.width} * frame.height;
    for (size_t i = 0; i < pixels; ++i) {
      if (i % 2 == 0) code(kClear);
      code(0);
    }
    code(kEnd);
    if (bits > 0) packed.push_back(static_cast<uint8_t>(acc & 0xFF));
    PutSubBlocks(b, packed);
    return b;
  }

  GifBytes prefix_;
  GifBytes body_;
  GifBytes pendingBetween_;
  std::vector<GifBytes> frames_;
};

}  // namespace qvx::test
