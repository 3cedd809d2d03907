// The picture control's loading, states and lifecycle over fake decoder and surface, with the real
// animation thread held in lockstep by its stop event.
#include "picture/picture_ex.h"

#include <gtest/gtest.h>

#include "unit/gif_fixture.h"
#include "unit/picture_fakes.h"

namespace qvx::picture {
namespace {

using qvx::test::GifBuilder;
using qvx::test::GifBytes;
using test::FakePicturePlatform;
using test::LockstepThreads;
using test::OpLog;

constexpr Colour kMagenta = 0xFF00FF;

Colour FrameColour(size_t i) { return 0x102030u + static_cast<Colour>(i) * 0x010101u; }

class PictureControlTest : public testing::Test {
 protected:
  PictureControlTest() : platform_(log_), control_(platform_, threads_) {}

  // A GIF of `frames` frames, each one known to the decoder by its own one-frame GIF.
  GifBuilder Animated(size_t frames, uint16_t size = 16) {
    GifBuilder gif(size, size);
    for (size_t i = 0; i < frames; ++i) {
      gif.Frame({.width = size, .height = size, .colour = FrameColour(i), .delay = static_cast<uint16_t>(4 + i)});
      platform_.Know(gif.FrameGif(i), FrameColour(i));
    }
    return gif;
  }
  Colour At(int32_t x, int32_t y) const { return platform_.surface->At(x, y); }
  void ExpectEmpty() {
    EXPECT_FALSE(control_.IsPrepared());
    EXPECT_FALSE(control_.IsGif());
    EXPECT_FALSE(control_.HasSinglePicture());
    EXPECT_FALSE(control_.HasAnimationThread());
    EXPECT_EQ(control_.FrameCount(), 0u);
    EXPECT_EQ(control_.Width(), 0);
    EXPECT_EQ(control_.Height(), 0);
    EXPECT_EQ(control_.CurrentFrame(), 0u);
    EXPECT_EQ(control_.BackgroundColor(), CPictureEx::kEmptyBackground);
    EXPECT_EQ(platform_.livePictures, 0);
    EXPECT_FALSE(control_.Paint([](const Surface&) {}));
  }

  OpLog log_;
  FakePicturePlatform platform_;
  LockstepThreads threads_;
  CPictureEx control_;
};

TEST_F(PictureControlTest, AOneFrameGifIsDecodedWholeAndDrawnOnceWithoutAThread) {
  GifBuilder gif(20, 10);
  gif.LoopExtension().Frame({.left = 2, .top = 1, .width = 5, .height = 5});
  platform_.Know(gif.Bytes(), 0x123456, {5, 5});  // the decoder's own size is not the picture's
  ASSERT_TRUE(control_.LoadPicture(gif.Bytes()));
  EXPECT_EQ(platform_.decoded, std::vector<GifBytes>{gif.Bytes()});
  EXPECT_TRUE(control_.IsGif());
  EXPECT_EQ(control_.FrameCount(), 0u);
  EXPECT_EQ(control_.Width(), 20);
  EXPECT_EQ(control_.Height(), 10);
  log_.Take();

  EXPECT_TRUE(control_.Play());
  EXPECT_EQ(threads_.started, 0);
  EXPECT_EQ(log_.Take(), (std::vector<std::string>{"render 123456 0,0 20x10", "invalidate"}));
  EXPECT_EQ(At(19, 9), 0x123456u);
}

// Two graphic blocks make an animation only when two of them decode: with one, that frame is the
// picture, drawn once at its place.
TEST_F(PictureControlTest, AGifWithOneDecodableFrameIsDrawnOnceWithoutAThread) {
  GifBuilder gif(20, 10);
  gif.Frame({.left = 2, .top = 1, .width = 5, .height = 4, .colour = 0x111111})
      .Frame({.left = 8, .top = 3, .width = 6, .height = 5, .colour = 0x222222})
      .Frame({.colour = 0x333333});
  platform_.Know(gif.FrameGif(1), 0x222222);
  ASSERT_TRUE(control_.LoadPicture(gif.Bytes()));
  ASSERT_EQ(control_.FrameCount(), 1u);
  EXPECT_FALSE(control_.HasSinglePicture());
  control_.SetBackgroundColor(kMagenta);
  log_.Take();

  EXPECT_TRUE(control_.Play());
  EXPECT_TRUE(control_.Play());  // again: drawn again, still no thread
  EXPECT_EQ(threads_.started, 0);
  EXPECT_FALSE(control_.HasAnimationThread());
  EXPECT_EQ(log_.Take(), (std::vector<std::string>{"render 222222 8,3 6x5", "invalidate", "render 222222 8,3 6x5",
                                                   "invalidate"}));
  EXPECT_EQ(At(8, 3), 0x222222u);
  EXPECT_EQ(At(13, 7), 0x222222u);
  EXPECT_EQ(At(2, 1), kMagenta);
}

TEST_F(PictureControlTest, PreparingGivesTheControlThePictureSizeAndTheSystemColours) {
  GifBuilder gif = Animated(2, 24);
  control_.SetBackgroundColor(kMagenta);  // nothing to colour yet
  EXPECT_EQ(control_.BackgroundColor(), CPictureEx::kEmptyBackground);
  ASSERT_TRUE(control_.LoadPicture(gif.Bytes()));
  EXPECT_EQ(log_.Take(), (std::vector<std::string>{"resize 24x24", "fill 0,0 24x24 F0F0F0"}));
  EXPECT_EQ(control_.BackgroundColor(), test::kButtonFace);
  control_.SetBackgroundColor(kMagenta);
  EXPECT_EQ(control_.BackgroundColor(), kMagenta);
  EXPECT_EQ(At(23, 23), kMagenta);
}

TEST_F(PictureControlTest, TenFramesAreDecodedOnceAndPlayedByTheThreadUntilStopped) {
  GifBuilder gif = Animated(10);
  ASSERT_TRUE(control_.LoadPicture(gif.Bytes()));
  ASSERT_EQ(control_.FrameCount(), 10u);
  EXPECT_EQ(platform_.decoded.size(), 10u);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(platform_.decoded[i], gif.FrameGif(i));
  control_.SetBackgroundColor(kMagenta);

  EXPECT_FALSE(control_.Play());  // false: a thread was started
  EXPECT_EQ(threads_.started, 1);
  auto& event = *threads_.event;
  ASSERT_TRUE(event.AwaitWait(1));
  EXPECT_TRUE(control_.IsPlaying());
  Colour painted = 0;
  EXPECT_TRUE(control_.Paint([&](const Surface& s) { painted = dynamic_cast<const test::FakeSurface&>(s).At(0, 0); }));
  EXPECT_EQ(painted, FrameColour(0));
  for (size_t n = 2; n <= 12; ++n) {
    event.Pass();
    ASSERT_TRUE(event.AwaitWait(n));
  }
  EXPECT_FALSE(control_.Play());  // already playing: no second thread
  EXPECT_EQ(threads_.started, 1);

  control_.StopAnimation();
  EXPECT_FALSE(control_.HasAnimationThread());
  EXPECT_FALSE(control_.IsPlaying());
  EXPECT_EQ(control_.CurrentFrame(), 1u);  // frame 1 of the second round was showing
  // Delays 4 to 13 hundredths: 4 is raised to 100 ms.
  EXPECT_EQ(event.Waits(), (std::vector<uint32_t>{100, 50, 60, 70, 80, 90, 100, 110, 120, 130, 100, 50}));

  // A later Play goes on from the frame it stopped at, after undoing its disposal.
  log_.Take();
  EXPECT_FALSE(control_.Play());
  ASSERT_TRUE(event.AwaitWait(13));
  const auto ops = log_.Take();
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.front(), "render " + test::Hex(FrameColour(1)) + " 0,0 16x16");
}

// The hold indicator plays only while it shows, each time from its first frame.
TEST_F(PictureControlTest, RewindStopsTheAnimationAndTheNextPlayStartsFromTheFirstFrameOnAClearPicture) {
  GifBuilder gif = Animated(4);
  ASSERT_TRUE(control_.LoadPicture(gif.Bytes()));
  control_.SetBackgroundColor(kMagenta);
  EXPECT_FALSE(control_.Play());
  auto& event = *threads_.event;
  ASSERT_TRUE(event.AwaitWait(1));
  event.Pass();
  ASSERT_TRUE(event.AwaitWait(2));  // frame 1 shows

  control_.Rewind();
  EXPECT_FALSE(control_.HasAnimationThread());
  EXPECT_EQ(control_.CurrentFrame(), 0u);
  EXPECT_EQ(At(0, 0), kMagenta);  // nothing of frame 1 is left to show

  log_.Take();
  EXPECT_FALSE(control_.Play());
  ASSERT_TRUE(event.AwaitWait(3));
  const auto ops = log_.Take();
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.front(), "render " + test::Hex(FrameColour(0)) + " 0,0 16x16");
  control_.StopAnimation();
}

TEST_F(PictureControlTest, ReleasePictureDuringTheAnimationStopsTheThreadAndEmptiesTheControl) {
  ASSERT_TRUE(control_.LoadPicture(Animated(3).Bytes()));
  control_.SetBackgroundColor(kMagenta);
  control_.Play();
  ASSERT_TRUE(threads_.event->AwaitWait(1));
  threads_.event->Pass();
  ASSERT_TRUE(threads_.event->AwaitWait(2));

  control_.ReleasePicture();
  ExpectEmpty();
  log_.Take();
  EXPECT_FALSE(control_.Play());
  EXPECT_TRUE(log_.Take().empty());
  EXPECT_EQ(threads_.started, 1);

  // The control works again after it, from frame 0.
  ASSERT_TRUE(control_.LoadPicture(Animated(2).Bytes()));
  control_.Play();
  ASSERT_TRUE(threads_.event->AwaitWait(3));
  EXPECT_EQ(control_.CurrentFrame(), 0u);
}

TEST_F(PictureControlTest, DataThatIsNotAGifIsHandedWholeToTheDecoderAtItsOwnSize) {
  const char* cases[] = {"GIF89b and then whatever", "GIF87", "BM6\x01\x00\x00", "\xFF\xD8\xFF\xE0 jfif"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    const GifBytes data(text, text + std::char_traits<char>::length(text));
    platform_.Know(data, 0x345678, {30, 20});
    platform_.decoded.clear();
    ASSERT_TRUE(control_.LoadPicture(data));
    EXPECT_EQ(platform_.decoded, std::vector<GifBytes>{data});
    EXPECT_FALSE(control_.IsGif());
    EXPECT_EQ(control_.Width(), 30);
    EXPECT_EQ(control_.Height(), 20);
    EXPECT_TRUE(control_.Play());
    EXPECT_EQ(At(29, 19), 0x345678u);
  }
  EXPECT_FALSE(control_.LoadPicture(GifBytes{'P', 'N', 'G'}));  // the decoder does not know it
  ExpectEmpty();
}

TEST_F(PictureControlTest, AGifWithoutAGraphicBlockFailsWithoutReachingTheDecoder) {
  const GifBytes whole = Animated(2).Bytes();
  struct Case {
    const char* name;
    GifBytes data;
  };
  const Case cases[] = {
      {"signature only", GifBytes(whole.begin(), whole.begin() + 6)},
      {"inside the logical screen", GifBytes(whole.begin(), whole.begin() + 12)},
      {"inside the global colour table", GifBytes(whole.begin(), whole.begin() + 15)},
      {"no frame", GifBuilder(16, 16).LoopExtension().CommentBlock("x").Bytes()},
      {"an unknown block first", GifBuilder(16, 16).Raw({0x21, 0x42, 0x00}).Bytes()},
      {"cut inside the first frame", GifBytes(whole.begin(), whole.begin() + 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_.decoded.clear();
    EXPECT_FALSE(control_.LoadPicture(c.data));
    EXPECT_TRUE(platform_.decoded.empty());
    ExpectEmpty();
  }
}

TEST_F(PictureControlTest, FramesTheDecoderRejectsAreLeftOutAndACutFileKeepsItsFirstFrames) {
  GifBuilder some(16, 16);
  for (uint16_t i = 0; i < 4; ++i) some.Frame({.width = 16, .height = 16, .colour = 0xABCDEF, .delay = static_cast<uint16_t>(20 + i)});
  platform_.Know(some.FrameGif(0), 0xABCDEF);
  platform_.Know(some.FrameGif(2), 0xABCDEF);
  ASSERT_TRUE(control_.LoadPicture(some.Bytes()));
  EXPECT_EQ(platform_.decoded.size(), 4u);
  ASSERT_EQ(control_.FrameCount(), 2u);
  EXPECT_EQ(control_.Frame(1).delay, 22u);

  const GifBuilder gif = Animated(4);
  const GifBytes whole = gif.Bytes();
  ASSERT_TRUE(control_.LoadPicture(GifBytes(whole.begin(), whole.end() - 10)));  // cut in the last frame
  EXPECT_EQ(control_.FrameCount(), 3u);
  EXPECT_EQ(control_.Frame(2).delay, 6u);

  GifBuilder unknown(16, 16);
  unknown.Frame({.colour = 1}).Frame({.colour = 2});
  EXPECT_FALSE(control_.LoadPicture(unknown.Bytes()));
  ExpectEmpty();
}

TEST_F(PictureControlTest, ASurfaceThatCannotBeMadeFailsTheLoad) {
  GifBuilder gif(0xFFFF, 0xFFFF);
  for (size_t i = 0; i < 2; ++i) {
    gif.Frame({.colour = FrameColour(i)});
    platform_.Know(gif.FrameGif(i), FrameColour(i));
  }
  EXPECT_FALSE(control_.LoadPicture(gif.Bytes()));
  EXPECT_EQ(platform_.decoded.size(), 2u);
  ExpectEmpty();
}

TEST_F(PictureControlTest, AResourceIsLoadedByNumberAndTypeAndAMissingOneFails) {
  const GifBytes gif = Animated(2).Bytes();
  platform_.resources_[{"137", "GIF"}] = gif;
  EXPECT_FALSE(control_.LoadResourcePicture(ResourceName::Id(137), "PNG"));
  EXPECT_FALSE(control_.LoadResourcePicture(ResourceName::Id(138), "GIF"));
  EXPECT_TRUE(platform_.decoded.empty());
  ASSERT_TRUE(control_.LoadResourcePicture(ResourceName::Id(137), "GIF"));
  EXPECT_EQ(control_.FrameCount(), 2u);
}

}  // namespace
}  // namespace qvx::picture
