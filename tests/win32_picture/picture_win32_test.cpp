// The picture control on the real platform: OleLoadPicture decodes the one-frame GIFs the control
// cuts, IPicture::Render draws them into the GDI surface, the thread is a _beginthreadex thread.
// The thread is held in lockstep by its stop event so each frame can be read off the surface.
#include "platform/win32/picture_win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "picture/gif_blocks.h"
#include "picture/picture_ex.h"
#include "common/resource_ids.h"
#include "unit/gif_fixture.h"
#include "unit/picture_fakes.h"

namespace qvx::win32 {
namespace {

using picture::CPictureEx;
using picture::Colour;
using picture::ResourceName;
using qvx::test::GifBuilder;
using qvx::test::GifBytes;

constexpr Colour kMagenta = 0xFF00FF;

// The real thread with a stop event the test steps.
class LockstepWin32Threads final : public picture::ThreadPlatform {
 public:
  std::unique_ptr<picture::StopEvent> MakeStopEvent() override {
    auto made = std::make_unique<picture::test::LockstepStopEvent>();
    event = made.get();
    return made;
  }
  std::unique_ptr<picture::AnimationThread> StartThread(std::function<void()> body) override {
    return real_.StartThread(std::move(body));
  }
  picture::test::LockstepStopEvent* event = nullptr;

 private:
  Win32ThreadPlatform real_;
};

std::vector<Colour> Painted(const CPictureEx& control) {
  std::vector<Colour> pixels;
  control.Paint([&](const picture::Surface& s) { pixels = dynamic_cast<const GdiSurface&>(s).Pixels(); });
  return pixels;
}

// The reference frames: one binary PPM of the ten frames side by side.
struct Strip {
  int width = 0;
  int height = 0;
  std::vector<Colour> pixels;
  Colour At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

bool ReadPpm(const char* path, Strip& strip) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  int maxValue = 0;
  const bool header = std::fscanf(f, "P6 %d %d %d", &strip.width, &strip.height, &maxValue) == 3 && maxValue == 255 &&
                      std::fgetc(f) != EOF;
  std::vector<uint8_t> rgb(static_cast<size_t>(strip.width) * static_cast<size_t>(strip.height) * 3);
  const bool body = header && std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
  std::fclose(f);
  for (size_t i = 0; body && i < rgb.size(); i += 3)
    strip.pixels.push_back(static_cast<Colour>(rgb[i] | (rgb[i + 1] << 8) | (rgb[i + 2] << 16)));
  return body;
}

class Win32PictureTest : public testing::Test {
 protected:
  void SetUp() override {
    // GDI needs a display device context; Wine gives one even with no X display.
    const HDC screen = ::GetDC(nullptr);
    if (screen == nullptr) GTEST_SKIP() << "no display device context on this machine";
    ::ReleaseDC(nullptr, screen);
  }

  Win32PicturePlatform platform_{::GetModuleHandleA(nullptr)};
};

TEST_F(Win32PictureTest, Resource137PlaysTenFramesThatMatchTheDrawingPixelForPixel) {
  Strip strip;
  ASSERT_TRUE(ReadPpm(QVX_HOLD_INDICATOR_FRAMES, strip)) << QVX_HOLD_INDICATOR_FRAMES;
  ASSERT_EQ(strip.width, resources::kHoldIndicatorSize * resources::kHoldIndicatorFrames);
  ASSERT_EQ(strip.height, resources::kHoldIndicatorSize);

  LockstepWin32Threads threads;
  CPictureEx control(platform_, threads);
  ASSERT_TRUE(control.LoadResourcePicture(ResourceName::Id(resources::kHoldIndicatorGif), resources::kGifResourceType));
  ASSERT_EQ(control.FrameCount(), 10u);
  EXPECT_EQ(control.Width(), 64);
  EXPECT_EQ(control.Height(), 64);
  control.SetBackgroundColor(kMagenta);
  EXPECT_FALSE(control.Play());

  // Two rounds: the second starts after the picture was cleared to the background.
  for (size_t n = 0; n < 20; ++n) {
    const size_t frame = n % 10;
    SCOPED_TRACE(frame);
    ASSERT_TRUE(threads.event->AwaitWait(n + 1));
    EXPECT_EQ(control.Frame(frame).delay, 10u);
    const std::vector<Colour> pixels = Painted(control);
    ASSERT_EQ(pixels.size(), 64u * 64u);
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (pixels[static_cast<size_t>(y * 64 + x)] != strip.At(static_cast<int>(frame) * 64 + x, y)) ++wrong;
    EXPECT_EQ(wrong, 0);
    threads.event->Pass();
  }
  EXPECT_EQ(threads.event->Waits(), std::vector<uint32_t>(20, 100));
  control.ReleasePicture();
  EXPECT_EQ(control.BackgroundColor(), CPictureEx::kEmptyBackground);
}

TEST_F(Win32PictureTest, DisposalsWorkOnTheRealSurfaceForFramesCutFromALargerScreen) {
  constexpr Colour kRed = 0x0000FF;
  constexpr Colour kGreen = 0x00FF00;
  constexpr Colour kBlue = 0xFF0000;
  GifBuilder gif(16, 16);
  gif.Frame({.width = 16, .height = 16, .colour = kRed, .delay = 10});
  gif.Frame({.left = 4, .top = 4, .width = 4, .height = 4, .colour = kGreen, .delay = 10, .disposal = 2});
  gif.Frame({.left = 10, .top = 2, .width = 4, .height = 8, .colour = kBlue, .delay = 10, .disposal = 3});
  gif.Frame({.left = 14, .top = 14, .width = 8, .height = 8, .colour = kGreen, .delay = 10});  // over the edge
  LockstepWin32Threads threads;
  CPictureEx control(platform_, threads);
  ASSERT_TRUE(control.LoadPicture(gif.Bytes()));
  ASSERT_EQ(control.FrameCount(), 4u);
  control.SetBackgroundColor(kMagenta);
  control.Play();
  auto& event = *threads.event;
  auto at = [&](int x, int y) { return Painted(control).at(static_cast<size_t>(y * 16 + x)); };

  ASSERT_TRUE(event.AwaitWait(1));
  event.Pass();
  ASSERT_TRUE(event.AwaitWait(2));
  EXPECT_EQ(at(5, 5), kGreen);
  EXPECT_EQ(at(0, 0), kRed);
  event.Pass();
  ASSERT_TRUE(event.AwaitWait(3));
  EXPECT_EQ(at(5, 5), kMagenta);  // disposal 2 of frame 1
  EXPECT_EQ(at(11, 3), kBlue);
  event.Pass();
  ASSERT_TRUE(event.AwaitWait(4));
  EXPECT_EQ(at(11, 3), kRed);  // disposal 3 of frame 2
  EXPECT_EQ(at(15, 15), kGreen);
  EXPECT_EQ(at(13, 13), kRed);
  control.ReleasePicture();
}

TEST_F(Win32PictureTest, AOneFrameGifAndABitmapAreDrawnOnceWithoutAThread) {
  GifBuilder one(12, 9);
  one.Frame({.width = 12, .height = 9, .colour = 0x00FF00});
  LockstepWin32Threads threads;
  CPictureEx control(platform_, threads);
  ASSERT_TRUE(control.LoadPicture(one.Bytes()));
  EXPECT_TRUE(control.Play());
  EXPECT_FALSE(control.HasAnimationThread());
  EXPECT_EQ(Painted(control).at(12 * 9 - 1), 0x00FF00u);

  // A 5 x 3 24-bit bitmap file, bottom-up rows padded to 4 bytes, every pixel blue.
  GifBytes bmp = {'B', 'M'};
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const uint32_t row = 16;
  put32(54 + row * 3);
  put32(0);
  put32(54);
  put32(40);
  put32(5);
  put32(3);
  put32(1 | (24 << 16));
  for (int i = 0; i < 6; ++i) put32(0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) bmp.insert(bmp.end(), {0xFF, 0x00, 0x00});
    bmp.push_back(0);
  }
  ASSERT_TRUE(control.LoadPicture(bmp));
  EXPECT_FALSE(control.IsGif());
  EXPECT_EQ(control.Width(), 5);  // its HIMETRIC size at the display's resolution
  EXPECT_EQ(control.Height(), 3);
  EXPECT_TRUE(control.Play());
  EXPECT_EQ(Painted(control), std::vector<Colour>(15, 0xFF0000));
}

TEST_F(Win32PictureTest, ALogicalScreenTooLargeForABitmapFailsTheLoad) {
  GifBuilder huge(0xFFFF, 0xFFFF);
  huge.Frame({}).Frame({});
  Win32ThreadPlatform threads;
  CPictureEx control(platform_, threads);
  EXPECT_FALSE(control.LoadPicture(huge.Bytes()));
  EXPECT_FALSE(control.IsPrepared());
  EXPECT_EQ(control.FrameCount(), 0u);
}

// The real stop event wakes the thread out of a frame delay of almost 11 minutes.
TEST_F(Win32PictureTest, ReleaseDuringTheAnimationWakesTheRealThreadAndEmptiesTheControl) {
  GifBuilder gif(8, 8);
  gif.Frame({.width = 8, .height = 8, .delay = 65535}).Frame({.width = 8, .height = 8, .delay = 65535});
  Win32ThreadPlatform threads;
  CPictureEx control(platform_, threads);
  ASSERT_TRUE(control.LoadPicture(gif.Bytes()));
  EXPECT_FALSE(control.Play());
  EXPECT_TRUE(control.HasAnimationThread());
  control.ReleasePicture();
  EXPECT_FALSE(control.HasAnimationThread());
  EXPECT_FALSE(control.IsPlaying());
  EXPECT_FALSE(control.IsPrepared());
  EXPECT_EQ(control.BackgroundColor(), CPictureEx::kEmptyBackground);
}

TEST_F(Win32PictureTest, TheEventAndTheThreadBehaveAsTheControlExpects) {
  Win32ThreadPlatform threads;
  auto event = threads.MakeStopEvent();
  ASSERT_TRUE(event);
  EXPECT_FALSE(event->Wait(0));
  std::atomic<bool> woke{false};
  auto thread = threads.StartThread([&] { woke = event->Wait(INFINITE); });
  ASSERT_TRUE(thread);
  EXPECT_FALSE(thread->WaitForEnd(0));
  event->Set();
  EXPECT_TRUE(thread->WaitForEnd(CPictureEx::kStopWaitMs));
  EXPECT_TRUE(woke);
  EXPECT_TRUE(event->Wait(0));  // manual reset: it stays set
  event->Reset();
  EXPECT_FALSE(event->Wait(0));
}

TEST_F(Win32PictureTest, TheProgramsIconsAndGifAreInItsResources) {
  const HMODULE self = ::GetModuleHandleA(nullptr);
  for (uint16_t id : {resources::kAppIcon, resources::kTrayConnectedIcon, resources::kTrayDisconnectedIcon}) {
    SCOPED_TRACE(id);
    EXPECT_NE(::FindResourceA(self, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(14)), nullptr);  // RT_GROUP_ICON
    EXPECT_NE(::LoadImageA(self, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0), nullptr);
  }
  const auto gif = platform_.ReadResource(ResourceName::Id(resources::kHoldIndicatorGif), resources::kGifResourceType);
  ASSERT_TRUE(gif);
  EXPECT_TRUE(picture::HasGifSignature(*gif));
  EXPECT_FALSE(platform_.ReadResource(ResourceName::Id(resources::kHoldIndicatorGif), "PNG"));
}

}  // namespace
}  // namespace qvx::win32
