#include "engine/pointer_injector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "virtual_clock.h"

namespace qvx {
namespace {

using enum PointerKind;

constexpr uint32_t kFlagsMove = 0x8001;
constexpr uint32_t kFlagsLeftDown = 0x8003;
constexpr uint32_t kFlagsLeftUp = 0x8005;
constexpr uint32_t kFlagsRightDown = 0x8009;
constexpr uint32_t kFlagsRightUp = 0x8011;

struct MouseEvent {
  uint32_t flags;
  int32_t x, y;
  friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
  friend std::ostream& operator<<(std::ostream& os, const MouseEvent& e) {
    return os << std::hex << "0x" << e.flags << std::dec << " (" << e.x << ", " << e.y << ")";
  }
};

class FakeInput final : public InputPort {
 public:
  void SendMouse(uint32_t flags, int32_t dx, int32_t dy) override { events.push_back({flags, dx, dy}); }
  void SendKey(uint8_t, uint8_t, uint32_t) override { ++keys; }
  uint32_t GetDoubleClickTime() override { return doubleClickTime; }
  void SetDoubleClickTime(uint32_t ms) override { doubleClickTime = ms; }

  std::vector<MouseEvent> events;
  int keys = 0;
  uint32_t doubleClickTime = 500;
};

// An identity map (one board unit is one absolute unit) makes every expected point readable.
struct Rig {
  explicit Rig(int32_t mode = touch_mode::kClicksAndDragging, uint32_t tick0 = 100000) : clock(tick0) {
    calibration.PX = 1.0;
    calibration.PY = 1.0;
    settings.TouchMode = mode;
  }

  bool Inject(double x, double y, PointerKind kind) { return injector.InjectPointer(x, y, kind); }
  MouseEvent Last() const { return input.events.back(); }

  CalibrationData calibration;
  DesktopPlacement placement;
  ServerSettings settings;
  FakeInput input;
  sim::VirtualClock clock;
  PointerInjector injector{calibration, placement, settings, input, clock};
};

TEST(InjectPointer, UncalibratedMapReachesBothEndsAndClampsBeyond) {
  Rig rig;
  rig.calibration.PX = 65535.0 / rig.calibration.LenX;
  rig.calibration.PY = 65535.0 / rig.calibration.LenY;
  const double lenX = rig.calibration.LenX, lenY = rig.calibration.LenY;
  struct Row {
    double x, y;
    int32_t ax, ay;
  } rows[] = {{lenX, lenY, 65535, 65535}, {0, 0, 0, 0}, {lenX / 2, 0, 32767, 0},
              {lenX + 50, -3, 65535, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.x << ", " << row.y);
    ASSERT_TRUE(rig.Inject(row.x, row.y, PlainMove));
    EXPECT_EQ(rig.Last(), (MouseEvent{kFlagsMove, row.ax, row.ay}));
  }
}

TEST(InjectPointer, EachKindCarriesItsFlags) {
  Rig rig;
  EXPECT_TRUE(rig.Inject(100, 100, LeftDown));
  EXPECT_TRUE(rig.Inject(120, 100, DragMove));
  EXPECT_TRUE(rig.Inject(120, 100, LeftUp));
  EXPECT_TRUE(rig.Inject(130, 110, RightDown));
  EXPECT_TRUE(rig.Inject(130, 110, RightUp));
  EXPECT_TRUE(rig.Inject(140, 120, PlainMove));
  EXPECT_EQ(rig.input.events, (std::vector<MouseEvent>{{kFlagsLeftDown, 100, 100},
                                                       {kFlagsMove, 120, 100},
                                                       {kFlagsLeftUp, 120, 100},
                                                       {kFlagsRightDown, 130, 110},
                                                       {kFlagsRightUp, 130, 110},
                                                       {kFlagsMove, 140, 120}}));
}

TEST(InjectPointer, DragMoveWithoutALeftDownSendsNothing) {
  Rig rig;
  EXPECT_TRUE(rig.Inject(100, 100, DragMove));
  rig.Inject(100, 100, LeftDown);
  rig.Inject(100, 100, LeftUp);
  rig.input.events.clear();
  EXPECT_TRUE(rig.Inject(150, 100, DragMove));
  EXPECT_TRUE(rig.input.events.empty());
}

TEST(InjectPointer, LargeDragStepsAreHalvedTowardZero) {
  struct Row {
    double press, first, second;  // x of the press and of two drag moves
    int32_t firstSent, secondSent;
  } rows[] = {
      {1000, 1300, 1300, 1150, 1225},  // the second halving starts from the smoothed point
      {1000, 1099, 1200, 1099, 1149},  // 99, then 101 from the previous point
      {1000, 1100, 1100, 1050, 1100},  // exactly 100 is halved
      {1000, 899, 899, 950, 899},      // -101 / 2 is -50, not -51
      {1000, 700, 700, 850, 775},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.press << " -> " << row.first << " -> " << row.second);
    Rig rig;
    rig.Inject(row.press, 500, LeftDown);
    rig.Inject(row.first, 500, DragMove);
    EXPECT_EQ(rig.Last(), (MouseEvent{kFlagsMove, row.firstSent, 500}));
    rig.Inject(row.second, 500, DragMove);
    EXPECT_EQ(rig.Last(), (MouseEvent{kFlagsMove, row.secondSent, 500}));
  }
}

TEST(InjectPointer, SmoothingIsPerAxisAndRestartsAtEachPress) {
  Rig rig;
  rig.Inject(1000, 2000, LeftDown);
  rig.Inject(1050, 2400, DragMove);
  EXPECT_EQ(rig.Last(), (MouseEvent{kFlagsMove, 1050, 2200}));
  rig.Inject(1050, 2400, LeftUp);
  rig.clock.Sleep(1000);
  rig.Inject(3000, 3000, LeftDown);
  rig.Inject(3010, 3300, DragMove);
  EXPECT_EQ(rig.Last(), (MouseEvent{kFlagsMove, 3010, 3150}));
}

// A press, a release, then a second press `dx` units to the right after `elapsed` ms.
TEST(InjectPointer, SecondPressSnapsOntoTheClickWithinTheDoubleClickTime) {
  struct Row {
    int32_t mode;
    double dx;
    uint32_t elapsed;
    uint32_t doubleClickTime;
    bool snaps;
  } rows[] = {
      {2, 2, 100, 500, true},  {2, 2, 500, 500, true},  {2, 2, 501, 500, false},
      {2, 3, 100, 500, false},  // squared distance 9: outside in this mode
      {1, 3, 100, 500, true},   // and inside in this one
      {1, 3.01, 100, 500, false}, {1, 2, 500, 500, true}, {1, 2, 501, 500, false},
      {2, 2, 300, 200, false},  // the system double-click time is read at each press
      {1, 2, 300, 200, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << " dx " << row.dx << " after " << row.elapsed
                                    << " ms, window " << row.doubleClickTime);
    Rig rig(row.mode);
    rig.Inject(100, 100, LeftDown);
    rig.Inject(100, 100, LeftUp);
    rig.input.doubleClickTime = row.doubleClickTime;
    rig.clock.Sleep(row.elapsed);
    rig.Inject(100 + row.dx, 100, LeftDown);
    const int32_t expectedX = row.snaps ? 100 : static_cast<int32_t>(100 + row.dx);
    EXPECT_EQ(rig.Last(), (MouseEvent{kFlagsLeftDown, expectedX, 100}));
  }
}

// Taps every 400 ms with a 500 ms window: clicks-only renews the click time at each snap,
// clicks-and-dragging does not, so its third tap stands on its own.
TEST(InjectPointer, OnlyClicksOnlyModeRenewsTheClickTimeWhenItSnaps) {
  for (int32_t mode : {touch_mode::kClicksOnly, touch_mode::kClicksAndDragging}) {
    SCOPED_TRACE(mode);
    Rig rig(mode);
    for (double x : {100.0, 101.0, 102.0}) {
      rig.Inject(x, 100, LeftDown);
      rig.Inject(x, 100, LeftUp);
      rig.clock.Sleep(400);
    }
    const std::vector<MouseEvent>& e = rig.input.events;
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[2], (MouseEvent{kFlagsLeftDown, 100, 100}));
    EXPECT_EQ(e[4], (MouseEvent{kFlagsLeftDown, mode == touch_mode::kClicksOnly ? 100 : 102, 100}));
  }
}

TEST(InjectPointer, ClicksOnlyModeReleasesNearAClickAtTheClick) {
  struct Row {
    double releaseX;
    int32_t sentX;
  } rows[] = {{103, 100}, {103.01, 103}, {110, 110}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.releaseX);
    Rig rig(touch_mode::kClicksOnly);
    rig.Inject(100, 100, LeftDown);
    rig.Inject(row.releaseX, 100, LeftUp);
    EXPECT_EQ(rig.Last(), (MouseEvent{kFlagsLeftUp, row.sentX, 100}));
  }
}

TEST(InjectPointer, ClicksOnlyModeSendsNeitherDragsNorRightClicks) {
  Rig rig(touch_mode::kClicksOnly);
  rig.Inject(100, 100, LeftDown);
  rig.input.events.clear();
  for (PointerKind kind : {DragMove, RightDown, RightUp, PlainMove}) {
    SCOPED_TRACE(static_cast<int>(kind));
    rig.clock.Sleep(10);
    EXPECT_TRUE(rig.Inject(150, 150, kind));
    EXPECT_EQ(rig.injector.lastInjectionTime(), rig.clock.GetTickCount());
  }
  EXPECT_TRUE(rig.input.events.empty());
}

// Clicks-and-dragging: a press, one drag move to `dragX`, and a release at `releaseX`.
TEST(InjectPointer, ReleaseStaysAtThePressUnlessTheDragMovedAway) {
  struct Row {
    double dragX, releaseX;
    int32_t sentX;
  } rows[] = {
      {105, 105, 105},  // five units away: released where it is
      {102, 103, 100},  // never beyond three units: released at the press point
      {103, 104, 100},  // squared distance 9 is not beyond
      {105, 101, 101},  // back near the press after moving away still counts as moved
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.dragX << " " << row.releaseX);
    Rig rig;
    rig.Inject(100, 100, LeftDown);
    rig.Inject(row.dragX, 100, DragMove);
    rig.Inject(row.releaseX, 100, LeftUp);
    EXPECT_EQ(rig.Last(), (MouseEvent{kFlagsLeftUp, row.sentX, 100}));
    EXPECT_FALSE(rig.injector.movedAway());
  }
}

TEST(InjectPointer, DragDelayHoldsMovesBackWithoutRenewingTheInjectionTime) {
  Rig rig;
  rig.settings.DragDelay = 1;
  rig.settings.DragDelay_Delayvalue = 200;
  rig.Inject(1000, 500, LeftDown);
  const uint32_t pressed = rig.clock.GetTickCount();
  rig.input.events.clear();

  rig.clock.Sleep(100);
  EXPECT_FALSE(rig.Inject(1300, 500, DragMove));
  rig.clock.Sleep(99);
  EXPECT_FALSE(rig.Inject(1300, 500, DragMove));
  EXPECT_TRUE(rig.input.events.empty());
  EXPECT_EQ(rig.injector.lastInjectionTime(), pressed);

  rig.clock.Sleep(1);
  EXPECT_TRUE(rig.Inject(1300, 500, DragMove));
  EXPECT_EQ(rig.injector.lastInjectionTime(), pressed + 200);
  // The held-back moves still smoothed the path (1000 -> 1150 -> 1225), so this one is not halved.
  EXPECT_EQ(rig.input.events, (std::vector<MouseEvent>{{kFlagsMove, 1300, 500}}));

  rig.settings.DragDelay = 0;
  rig.clock.Sleep(1);
  EXPECT_TRUE(rig.Inject(1262, 500, DragMove));
  EXPECT_EQ(rig.input.events.size(), 2u);
}

TEST(InjectPointer, AnyDragDelayValueIsSafe) {
  struct Row {
    int32_t delay;
    bool passes;  // a move 10 ms after the press
  } rows[] = {{0, true},
              {-5, true},
              {std::numeric_limits<int32_t>::min(), true},
              {std::numeric_limits<int32_t>::max(), false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.delay);
    Rig rig;
    rig.settings.DragDelay = 1;
    rig.settings.DragDelay_Delayvalue = row.delay;
    rig.Inject(100, 100, LeftDown);
    rig.clock.Sleep(10);
    EXPECT_EQ(rig.Inject(120, 100, DragMove), row.passes);
    EXPECT_EQ(rig.input.events.size(), row.passes ? 2u : 1u);
  }
}

// The tick count wraps every 49.7 days; the window is measured as an unsigned difference.
TEST(InjectPointer, DoubleClickWindowAcrossTheTickWrap) {
  for (int32_t mode : {touch_mode::kClicksOnly, touch_mode::kClicksAndDragging}) {
    SCOPED_TRACE(mode);
    Rig rig(mode, 0xFFFFFFF0u);
    rig.Inject(100, 100, LeftDown);
    rig.Inject(100, 100, LeftUp);
    rig.clock.Sleep(0x30);  // now 0x20, 48 ms after the click
    rig.Inject(102, 100, LeftDown);
    EXPECT_EQ(rig.Last(), (MouseEvent{kFlagsLeftDown, 100, 100}));

    // Just over 2^31 ms later a signed difference would be negative and snap; this one does not.
    rig.Inject(102, 100, LeftUp);
    rig.clock.Sleep(0x80000010u);
    rig.Inject(101, 100, LeftDown);
    EXPECT_EQ(rig.Last(), (MouseEvent{kFlagsLeftDown, 101, 100}));
  }
}

TEST(InjectPointer, DragDelayAcrossTheTickWrap) {
  Rig rig(touch_mode::kClicksAndDragging, 0xFFFFFFF0u);
  rig.settings.DragDelay = 1;
  rig.settings.DragDelay_Delayvalue = 200;
  rig.Inject(100, 100, LeftDown);
  rig.clock.Sleep(0x20);
  EXPECT_FALSE(rig.Inject(120, 100, DragMove));
  rig.clock.Sleep(200);
  EXPECT_TRUE(rig.Inject(120, 100, DragMove));
}

TEST(InjectPointer, UnknownKindReturnsFalseAndChangesNothing) {
  Rig rig;
  rig.Inject(100, 100, LeftDown);
  const uint32_t pressed = rig.clock.GetTickCount();
  rig.clock.Sleep(50);
  for (int kind : {6, 7, 255}) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(rig.Inject(300, 300, static_cast<PointerKind>(kind)));
  }
  EXPECT_EQ(rig.input.events.size(), 1u);
  EXPECT_EQ(rig.injector.lastInjectionTime(), pressed);
  EXPECT_EQ(rig.injector.lastButton(), 1);
  // The drag still smooths from the press and the release still snaps to it.
  rig.Inject(102, 100, DragMove);
  rig.Inject(102, 100, LeftUp);
  EXPECT_EQ(rig.input.events, (std::vector<MouseEvent>{{kFlagsLeftDown, 100, 100},
                                                       {kFlagsMove, 102, 100},
                                                       {kFlagsLeftUp, 100, 100}}));
}

TEST(InjectPointer, UnknownTouchModeInjectsNothing) {
  for (int32_t mode : {7, 0, -1, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(mode);
    Rig rig(mode);
    for (PointerKind kind : {LeftDown, DragMove, LeftUp, RightDown, RightUp, PlainMove}) {
      EXPECT_TRUE(rig.Inject(100, 100, kind));
    }
    EXPECT_TRUE(rig.input.events.empty());
    // The mode is read at each call, so a reload to a valid mode takes effect at once.
    rig.settings.TouchMode = touch_mode::kClicksAndDragging;
    rig.Inject(200, 200, PlainMove);
    EXPECT_EQ(rig.input.events.size(), 1u);
  }
}

// A reload to a mode that injects nothing, between a press and its release: the release still
// comes, once, where it is asked for.
TEST(InjectPointer, AnyModeReleasesALeftDownThatWasInjected) {
  for (int32_t mode : {0, 7, -1}) {
    SCOPED_TRACE(mode);
    Rig rig;
    rig.Inject(100, 100, LeftDown);
    rig.settings.TouchMode = mode;
    EXPECT_TRUE(rig.Inject(110, 100, DragMove));
    EXPECT_TRUE(rig.Inject(110, 100, LeftUp));
    EXPECT_TRUE(rig.Inject(110, 100, LeftUp));
    EXPECT_EQ(rig.input.events, (std::vector<MouseEvent>{{kFlagsLeftDown, 100, 100}, {kFlagsLeftUp, 110, 100}}));
  }
}

TEST(InjectPointer, ResetDialogStateForgetsTheHeldButton) {
  Rig rig;
  rig.Inject(100, 100, LeftDown);
  rig.injector.ResetDialogState();
  rig.input.events.clear();
  EXPECT_TRUE(rig.Inject(150, 100, DragMove));
  EXPECT_TRUE(rig.input.events.empty());
}

// The pen's pixel is what a desktop finds for the event that left: over the board's monitor alone,
// or over the virtual desktop when there are several.
TEST(InjectPointer, PenPixelIsThePixelOfTheLastEventSent) {
  const Monitor primary{0, 0, 1024, 768};
  const Monitor second{1024, 0, 800, 600};
  struct Row {
    bool twoMonitors;  // the board on the second of two
    double x, y;
    DesktopPixel pixel;
  } rows[] = {
      {false, 0, 0, {0, 0}},           {false, 65535, 65535, {1023, 767}}, {false, 32768, 32768, {512, 384}},
      {false, 16031, 15999, {250, 187}}, {true, 0, 0, {1024, 0}},        {true, 65535, 65535, {1823, 599}},
      {true, 32768, 32768, {1424, 300}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.twoMonitors << ": " << row.x << ", " << row.y);
    Rig rig;
    rig.placement.spansMonitors = row.twoMonitors;
    rig.placement.board.Set(row.twoMonitors ? second : primary);
    rig.placement.desktop.Set(row.twoMonitors ? VirtualDesktop({primary, second}) : primary);
    ASSERT_TRUE(rig.Inject(row.x, row.y, PlainMove));
    EXPECT_EQ(rig.injector.penPixel(), row.pixel);
  }
}

TEST(InjectPointer, PenPixelStaysWhenNothingIsSent) {
  Rig rig;
  rig.placement.board.Set(Monitor{0, 0, 1024, 768});
  rig.Inject(32768, 32768, LeftDown);
  rig.Inject(32768, 32768, LeftUp);
  rig.Inject(0, 0, DragMove);  // no left down: nothing leaves
  EXPECT_EQ(rig.injector.penPixel(), (DesktopPixel{512, 384}));
}

}  // namespace
}  // namespace qvx
