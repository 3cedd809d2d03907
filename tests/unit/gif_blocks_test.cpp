// The GIF block walker: block lengths with every bound, frame counting and splitting on small
// files built by the tests.
#include "picture/gif_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "unit/gif_fixture.h"

namespace qvx::picture {
namespace {

using test::GifBuilder;
using test::GifBytes;
using test::FixtureFrame;

GifBytes Text(const std::string& s) { return GifBytes(s.begin(), s.end()); }

TEST(GifHeaderTest, OnlyTheTwoVersionsAreGif) {
  struct Case {
    const char* data;
    bool gif;
  };
  const Case cases[] = {
      {"GIF89a", true}, {"GIF87a", true}, {"GIF89b", false}, {"GIF89A", false},
      {"GIF88a", false}, {"GIF89", false}, {"gif89a", false}, {"\x89PNG\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(HasGifSignature(Text(c.data)), c.gif);
  }
}

TEST(GifHeaderTest, ReadsTheLogicalScreenAndRefusesDataThatEndsInsideIt) {
  GifBytes gif = GifBuilder(0xFFFF, 0x1234, {0x112233, 0x445566, 0x778899}).Bytes();
  const auto header = ReadGifHeader(gif);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 0xFFFF);
  EXPECT_EQ(header->height, 0x1234);
  EXPECT_EQ(header->globalColourTableBytes, 12u);  // three colours round up to a table of four
  EXPECT_EQ(header->PrefixBytes(), 25u);

  // Every cut inside the header or the global colour table.
  for (size_t size = 0; size < header->PrefixBytes(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(ReadGifHeader(std::span(gif).first(size)));
  }
  const GifBytes noTable = GifBuilder(8, 8, {}).Bytes();
  ASSERT_TRUE(ReadGifHeader(std::span(noTable).first(13)));
  EXPECT_EQ(ReadGifHeader(noTable)->globalColourTableBytes, 0u);
}

// Each kind of block, whole, followed by a byte that must not count; every shorter cut of it is
// invalid, since the block would run past the end of the data.
TEST(GifBlockLengthTest, EachKindHasItsLengthAndEveryCutOfItIsInvalid) {
  GifBytes app = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  GifBytes comment = GifBuilder::Comment(std::string(300, 'c'));  // two sub-blocks
  GifBytes control = {0x21, 0xF9, 0x04, 0x08, 0x05, 0x00, 0x00, 0x00};
  GifBytes plainText = {0x21, 0x01, 0x0C, 0, 0, 0, 0, 8, 0, 8, 0, 1, 1, 0, 1, 2, 'h', 'i', 0};
  // Image with a local colour table of 2^(1+1) entries, then min code size and a 2-byte sub-block.
  GifBytes image = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x81, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 2, 2, 0x4C, 0x01, 0};
  struct Case {
    const char* name;
    GifBytes block;
    BlockKind kind;
  };
  const Case cases[] = {
      {"application", app, BlockKind::kApplication}, {"comment", comment, BlockKind::kComment},
      {"graphic control", control, BlockKind::kGraphicControl}, {"plain text", plainText, BlockKind::kPlainText},
      {"image", image, BlockKind::kImage},           {"trailer", {0x3B}, BlockKind::kTrailer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A block may start anywhere: here at offset 1, between a stray byte and a trailer. Made at its
    // full size, since GCC 12 at -O3 misreads a one-byte vector growing by an insert as out of bounds.
    GifBytes data(c.block.size() + 2, 0x00);
    std::copy(c.block.begin(), c.block.end(), data.begin() + 1);
    data.back() = 0x3B;
    EXPECT_EQ(KindAt(data, 1), c.kind);
    EXPECT_EQ(BlockLength(data, 1), c.block.size());
    for (size_t cut = 1; cut < c.block.size() + 1; ++cut) {
      SCOPED_TRACE(cut);
      EXPECT_FALSE(BlockLength(std::span(data).first(cut), 1));
    }
  }
}

TEST(GifBlockLengthTest, UnknownBlocksAreInvalid) {
  const GifBytes cases[] = {{0x00}, {0x2B}, {0x21}, {0x21, 0xF8, 0x00}, {0x21, 0x02, 0x00}};
  for (const GifBytes& data : cases) {
    SCOPED_TRACE(testing::PrintToString(data));
    EXPECT_EQ(KindAt(data, 0), BlockKind::kUnknown);
    EXPECT_FALSE(BlockLength(data, 0));
  }
  EXPECT_FALSE(BlockLength(GifBytes{0x2C}, 5));  // past the end altogether
}

GifBuilder TenFrames() {
  GifBuilder gif(64, 64);
  for (uint16_t i = 0; i < 10; ++i) {
    gif.Frame({.left = static_cast<uint16_t>(i * 4), .top = static_cast<uint16_t>(i), .width = 8, .height = 6,
               .colour = 0x010101u * i, .delay = static_cast<uint16_t>(i + 2), .disposal = static_cast<uint8_t>(i % 4)});
  }
  return gif;
}

std::vector<GifWalker::Frame> ExtractAll(const GifBytes& data) {
  std::vector<GifWalker::Frame> frames;
  const auto header = ReadGifHeader(data);
  if (!header) return frames;
  GifWalker walker(data, *header);
  while (auto frame = walker.ExtractNextFrame()) frames.push_back(std::move(*frame));
  EXPECT_EQ(walker.CountGraphicBlocks(), frames.size()) << "counting and splitting walk alike";
  return frames;
}

TEST(GifWalkerTest, SplitsTenFramesIntoGifsOfTheirOwnWithTheirRecords) {
  const GifBuilder gif = TenFrames();
  const auto frames = ExtractAll(gif.Bytes());
  ASSERT_EQ(frames.size(), 10u);
  for (uint32_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].gif, gif.FrameGif(i));
    const FrameRecord expected{.left = i * 4, .top = i, .width = 8, .height = 6, .delay = i + 2,
                               .disposal = i % 4, .hasControlExtension = true};
    EXPECT_EQ(frames[i].record, expected);
  }
}

TEST(GifWalkerTest, DisposalIsBitsTwoToFourOfThePackedByte) {
  for (uint8_t disposal = 0; disposal < 8; ++disposal) {
    SCOPED_TRACE(int{disposal});
    // The reserved bits, the user input flag and the transparency flag set around it.
    GifBytes control = {0x21, 0xF9, 0x04, static_cast<uint8_t>(0xE3 | (disposal << 2)), 0x34, 0x12, 0x00, 0x00};
    GifBuilder gif(8, 8);
    gif.Raw(control).Frame({.controlExtension = false}).Frame({});
    const auto frames = ExtractAll(gif.Bytes());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].record.disposal, disposal);
    EXPECT_EQ(frames[0].record.delay, 0x1234u);
  }
}

TEST(GifWalkerTest, ExtensionsBeforeAFrameAreSkippedAndThoseInsideItKept) {
  GifBuilder gif(16, 16);
  gif.LoopExtension().CommentBlock("made by a test").Frame({.delay = 7});
  gif.CommentBlock("between").LoopExtension();
  gif.CommentInsideNextFrame("inside").Frame({.delay = 8});
  gif.CommentBlock("after the last");
  const auto frames = ExtractAll(gif.Bytes());
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].gif, gif.FrameGif(0));
  EXPECT_EQ(frames[1].gif, gif.FrameGif(1));  // holds its inside comment, once
  EXPECT_EQ(frames[1].record.delay, 8u);
}

TEST(GifWalkerTest, AFrameWithoutControlExtensionHasNoDelayAndNoDisposal) {
  GifBuilder gif(16, 16);
  gif.Frame({.delay = 50, .disposal = 2}).Frame({.left = 3, .top = 4, .width = 5, .height = 6, .controlExtension = false});
  const auto frames = ExtractAll(gif.Bytes());
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].record, (FrameRecord{.left = 3, .top = 4, .width = 5, .height = 6}));
  EXPECT_EQ(frames[1].gif, gif.FrameGif(1));
}

TEST(GifWalkerTest, AFileCutAnywhereKeepsTheFramesBeforeTheCut) {
  const GifBuilder gif = TenFrames();
  const GifBytes whole = gif.Bytes();
  // Where frame 3 starts and ends in the file.
  size_t begin = ReadGifHeader(whole)->PrefixBytes();
  for (size_t i = 0; i < 3; ++i) begin += gif.FrameGif(i).size() - ReadGifHeader(whole)->PrefixBytes() - 1;
  const size_t end = begin + gif.FrameGif(3).size() - ReadGifHeader(whole)->PrefixBytes() - 1;
  for (size_t cut = begin; cut < end; ++cut) {
    SCOPED_TRACE(cut);
    const auto frames = ExtractAll(GifBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].gif, gif.FrameGif(2));
  }
  EXPECT_EQ(ExtractAll(GifBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(end))).size(), 4u);
}

TEST(GifWalkerTest, TheWalkEndsAtAnUnknownBlockOrTheTrailer) {
  struct Case {
    const char* name;
    GifBytes between;
  };
  const Case cases[] = {
      {"unknown extension label", {0x21, 0x7F, 0x01, 0x00, 0x00}},
      {"stray byte", {0x00}},
      {"trailer", {0x3B}},
      {"two control extensions before one image", {0x21, 0xF9, 0x04, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifBuilder gif(16, 16);
    gif.Frame({}).Frame({}).Raw(c.between).Frame({}).Frame({});
    EXPECT_EQ(ExtractAll(gif.Bytes()).size(), 2u);
  }
}

TEST(GifWalkerTest, APlainTextExtensionIsAFrameWithoutAPlace) {
  GifBuilder gif(16, 16);
  gif.Frame({}).Raw({0x21, 0xF9, 0x04, 0x08, 0x09, 0x00, 0x00, 0x00});
  gif.Raw({0x21, 0x01, 0x0C, 1, 0, 2, 0, 8, 0, 8, 0, 1, 1, 0, 1, 2, 'h', 'i', 0}).Frame({});
  const auto frames = ExtractAll(gif.Bytes());
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1].record, (FrameRecord{.delay = 9, .disposal = 2, .hasControlExtension = true}));
}

TEST(GifWalkerTest, AFileWithoutFramesHasNone) {
  EXPECT_TRUE(ExtractAll(GifBuilder(16, 16).Bytes()).empty());
  EXPECT_TRUE(ExtractAll(GifBuilder(16, 16).CommentBlock("only").Bytes()).empty());
}

}  // namespace
}  // namespace qvx::picture
