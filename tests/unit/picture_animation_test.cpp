// The animation schedule on a virtual clock: how long each frame is held, disposal 2 and 3, the
// loop back to frame 0, a stop during a delay, and frames that lie partly or wholly off the picture.
#include "picture/animation_player.h"

#include <gtest/gtest.h>

#include "unit/picture_fakes.h"

namespace qvx::picture {
namespace {

using test::ClockStopEvent;
using test::FakePicture;
using test::FakePicturePlatform;
using test::OpLog;

constexpr Colour kMagenta = 0xFF00FF;
constexpr Colour kRed = 0x0000FF;
constexpr Colour kGreen = 0x00FF00;
constexpr Colour kBlue = 0xFF0000;

TEST(FrameShowTimeTest, ShortDelaysAreRaisedAndAFrameWithoutDelayGetsOurDefault) {
  struct Case {
    bool control;
    uint32_t delay;
    uint32_t ms;
  };
  const Case cases[] = {{true, 0, 100},  {true, 4, 100},   {true, 5, 50},
                        {true, 10, 100}, {true, 65535, 655350}, {false, 0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.control << " " << c.delay);
    EXPECT_EQ(FrameShowMs({.delay = c.delay, .hasControlExtension = c.control}), c.ms);
  }
}

class AnimationTest : public testing::Test {
 protected:
  AnimationTest() : log_(&clock_), platform_(log_), event_(clock_) {
    EXPECT_TRUE(canvas_.Make(platform_, 8, 8));
    state_.background = kMagenta;
    canvas_.FillAll(kMagenta);
    log_.Take();
  }

  void AddFrame(Colour colour, const FrameRecord& record) {
    frames_.push_back({record, std::make_unique<FakePicture>(colour, PixelSize{}, platform_.livePictures)});
  }
  AnimationPlayer Player() { return AnimationPlayer(frames_, canvas_, state_, event_, platform_); }
  Colour At(int32_t x, int32_t y) const { return platform_.surface->At(x, y); }

  sim::VirtualClock clock_;
  OpLog log_;
  FakePicturePlatform platform_;
  ClockStopEvent event_;
  Canvas canvas_;
  AnimationState state_;
  std::vector<AnimationFrame> frames_;
};

TEST_F(AnimationTest, EachFrameIsHeldForItsDelayAndTheLastLoopsBackOnAClearPicture) {
  AddFrame(kRed, {.width = 8, .height = 8, .delay = 4, .hasControlExtension = true});
  AddFrame(kGreen, {.left = 1, .top = 2, .width = 3, .height = 4, .delay = 5, .hasControlExtension = true});
  AddFrame(kBlue, {.width = 2, .height = 2});  // no graphic control extension
  AnimationPlayer player = Player();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(player.ShowCurrentFrame());
  EXPECT_EQ(log_.Take(), (std::vector<std::string>{
                             "0 render 0000FF 0,0 8x8", "0 invalidate",
                             "100 render 00FF00 1,2 3x4", "100 invalidate",  // delay 4: 100 ms
                             "150 render FF0000 0,0 2x2", "150 invalidate",  // delay 5: 50 ms
                             "250 fill 0,0 8x8 FF00FF",                      // after the last frame
                             "250 render 0000FF 0,0 8x8", "250 invalidate",
                         }));
  EXPECT_EQ(state_.currentFrame, 1u);
}

TEST_F(AnimationTest, DisposalToBackgroundClearsOnlyTheFrameAfterItsDelay) {
  AddFrame(kRed, {.width = 8, .height = 8, .delay = 10, .disposal = 1, .hasControlExtension = true});
  AddFrame(kGreen, {.left = 2, .top = 2, .width = 3, .height = 3, .delay = 10, .disposal = 2, .hasControlExtension = true});
  AddFrame(kBlue, {.left = 7, .top = 7, .width = 1, .height = 1, .delay = 10, .hasControlExtension = true});
  AnimationPlayer player = Player();
  Colour duringDelay = 0;
  ASSERT_TRUE(player.ShowCurrentFrame());
  event_.onWait = [&](uint32_t) { duringDelay = At(3, 3); };
  ASSERT_TRUE(player.ShowCurrentFrame());
  EXPECT_EQ(duringDelay, kGreen);
  EXPECT_EQ(At(3, 3), kMagenta);
  EXPECT_EQ(At(2, 2), kMagenta);
  EXPECT_EQ(At(4, 4), kMagenta);
  EXPECT_EQ(At(5, 5), kRed);
  EXPECT_EQ(At(1, 3), kRed);
}

TEST_F(AnimationTest, DisposalToPreviousRestoresWhatWasUnderTheFrame) {
  AddFrame(kRed, {.width = 8, .height = 8, .delay = 10, .hasControlExtension = true});
  AddFrame(kBlue, {.left = 2, .top = 2, .width = 2, .height = 2, .delay = 10, .hasControlExtension = true});
  AddFrame(kGreen, {.left = 1, .top = 1, .width = 4, .height = 4, .delay = 10, .disposal = 3, .hasControlExtension = true});
  AnimationPlayer player = Player();
  ASSERT_TRUE(player.ShowCurrentFrame());
  ASSERT_TRUE(player.ShowCurrentFrame());
  Colour duringDelay = 0;
  event_.onWait = [&](uint32_t) { duringDelay = At(2, 2); };
  ASSERT_TRUE(player.ShowCurrentFrame());  // the last frame: the picture is cleared after it
  EXPECT_EQ(duringDelay, kGreen);
  const auto ops = log_.Take();
  const std::vector<std::string> tail(ops.end() - 5, ops.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"200 save 1,1 4x4", "200 render 00FF00 1,1 4x4", "200 invalidate",
                                            "300 restore 1,1 4x4", "300 fill 0,0 8x8 FF00FF"}));
  EXPECT_FALSE(canvas_.HasSaved());
}

TEST_F(AnimationTest, DisposalToPreviousGivesBackTheExactPixels) {
  AddFrame(kRed, {.width = 8, .height = 8, .delay = 10, .hasControlExtension = true});
  AddFrame(kBlue, {.left = 2, .top = 2, .width = 2, .height = 2, .delay = 10, .hasControlExtension = true});
  AddFrame(kGreen, {.left = 1, .top = 1, .width = 4, .height = 4, .delay = 10, .disposal = 3, .hasControlExtension = true});
  AddFrame(kRed, {.width = 1, .height = 1, .delay = 10, .hasControlExtension = true});
  AnimationPlayer player = Player();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(player.ShowCurrentFrame());
  EXPECT_EQ(At(1, 1), kRed);
  EXPECT_EQ(At(2, 2), kBlue);
  EXPECT_EQ(At(3, 3), kBlue);
  EXPECT_EQ(At(4, 4), kRed);
}

// Rectangles from the file that hang over the edge are clipped; the fake surface fails the test
// when it is handed anything outside itself.
TEST_F(AnimationTest, FramesOffThePictureAreClippedForRenderSaveAndFill) {
  AddFrame(kGreen, {.left = 6, .top = 5, .width = 4, .height = 4, .delay = 10, .disposal = 3, .hasControlExtension = true});
  AddFrame(kBlue, {.left = 6, .top = 6, .width = 65535, .height = 65535, .delay = 10, .disposal = 2, .hasControlExtension = true});
  AddFrame(kRed, {.left = 65535, .top = 65535, .width = 65535, .height = 65535, .delay = 10, .disposal = 2, .hasControlExtension = true});
  AddFrame(kRed, {.left = 8, .top = 0, .width = 4, .height = 4, .delay = 10, .disposal = 3, .hasControlExtension = true});
  AnimationPlayer player = Player();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(player.ShowCurrentFrame());
  EXPECT_EQ(log_.Take(), (std::vector<std::string>{
                             "0 save 6,5 2x3", "0 render 00FF00 6,5 4x4", "0 invalidate", "100 restore 6,5 2x3",
                             "100 render FF0000 6,6 65535x65535", "100 invalidate", "200 fill 6,6 2x2 FF00FF",
                             // wholly outside: nothing drawn, filled or saved, but the frame is still held
                             "400 fill 0,0 8x8 FF00FF",
                         }));
}

TEST_F(AnimationTest, AStopDuringTheDelayKeepsTheFrameUntilTheNextRunUndoesIt) {
  AddFrame(kRed, {.width = 8, .height = 8, .delay = 10, .hasControlExtension = true});
  AddFrame(kGreen, {.left = 2, .top = 2, .width = 2, .height = 2, .delay = 10, .disposal = 2, .hasControlExtension = true});
  AddFrame(kBlue, {.left = 4, .top = 4, .width = 2, .height = 2, .delay = 10, .disposal = 3, .hasControlExtension = true});
  AnimationPlayer player = Player();
  ASSERT_TRUE(player.ShowCurrentFrame());

  event_.onWait = [&](uint32_t) { state_.stopping = true; };
  EXPECT_FALSE(player.ShowCurrentFrame());
  EXPECT_EQ(state_.currentFrame, 1u);
  EXPECT_EQ(At(2, 2), kGreen);  // not disposed of
  state_.stopping = false;
  event_.onWait = nullptr;
  player.UndoCurrentDisposal();
  EXPECT_EQ(At(2, 2), kMagenta);

  ASSERT_TRUE(player.ShowCurrentFrame());
  event_.onWait = [&](uint32_t) { state_.stopping = true; };
  EXPECT_FALSE(player.ShowCurrentFrame());
  EXPECT_TRUE(canvas_.HasSaved());
  EXPECT_EQ(At(4, 4), kBlue);
  player.UndoCurrentDisposal();
  EXPECT_FALSE(canvas_.HasSaved());
  EXPECT_EQ(At(4, 4), kRed);
}

TEST_F(AnimationTest, RunPlaysUntilAStopIsAskedFor) {
  for (uint32_t i = 0; i < 10; ++i) AddFrame(0x010101 * i, {.width = 8, .height = 8, .delay = 10, .hasControlExtension = true});
  int waits = 0;
  event_.onWait = [&](uint32_t) {
    EXPECT_TRUE(state_.playing);
    if (++waits == 25) state_.stopping = true;
  };
  Player().Run();
  EXPECT_FALSE(state_.playing);
  EXPECT_EQ(state_.currentFrame, 4u);  // two loops and five frames, the fifth stopped in its delay
  EXPECT_EQ(clock_.elapsed(), 2500);  // the stop is seen after the wait it came in
}

}  // namespace
}  // namespace qvx::picture
