#include "engine/contact_gestures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include "virtual_clock.h"

namespace qvx {
namespace {

using enum ContactRecordKind;
using namespace gesture_key;

struct KeyEvent {
  uint8_t vk, scan;
  uint32_t flags;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
  friend std::ostream& operator<<(std::ostream& os, const KeyEvent& e) {
    return os << std::hex << "vk 0x" << int{e.vk} << " scan 0x" << int{e.scan} << " flags 0x" << e.flags
              << std::dec;
  }
};

class FakeInput final : public InputPort {
 public:
  void SendMouse(uint32_t, int32_t, int32_t) override { ++mouse; }
  void SendKey(uint8_t vk, uint8_t scan, uint32_t flags) override { keys.push_back({vk, scan, flags}); }
  uint32_t GetDoubleClickTime() override { return 500; }
  void SetDoubleClickTime(uint32_t) override {}

  std::vector<KeyEvent> keys;
  int mouse = 0;
};

std::vector<KeyEvent> Tapped(uint8_t vk) {
  return {{vk, 0x25, key_flags::kExtendedKey}, {vk, 0x25, key_flags::kExtendedKey | key_flags::kKeyUp}};
}
std::vector<KeyEvent> Pressed(uint8_t vk) { return {{vk, 0, 0}, {vk, 0, key_flags::kKeyUp}}; }

PenSample Sample(double x1, double y1, double x2, double y2) {
  PenSample s;
  s.status = 0xB7;
  s.x = x1;
  s.y = y1;
  s.x2 = x2;
  s.y2 = y2;
  return s;
}

struct Rig {
  // Adds a record `afterMs` after the previous one.
  void Add(ContactRecordKind kind, double x1, double y1, double x2, double y2, uint32_t afterMs = 10) {
    clock.Sleep(afterMs);
    gestures.AddContactRecord(kind, Sample(x1, y1, x2, y2));
  }
  // A sequence whose first finger moves by (dx, dy) per record, the second keeping `spacing` to its right.
  void Walk(int records, double spacing, double dx, double dy, uint32_t everyMs = 10) {
    for (int i = 0; i < records; ++i) {
      const double x = 200 + dx * i, y = 200 + dy * i;
      Add(i == 0 ? Start : Continuation, x, y, x + spacing, y, everyMs);
    }
  }

  FakeInput input;
  sim::VirtualClock clock{5000};
  ContactGestures gestures{input, clock};
};

TEST(ContactGestures, NeedsThreeRecordsBeforeItLooks) {
  Rig rig;
  rig.Add(Start, 200, 200, 220, 200);
  rig.Add(Continuation, 175, 205, 195, 205);  // a swipe pose, not yet evaluated
  EXPECT_FALSE(rig.gestures.RecognizeGesture());
  EXPECT_TRUE(rig.input.keys.empty());
  // The third record makes the second one the one evaluated.
  rig.Add(Continuation, 175, 205, 195, 205);
  EXPECT_EQ(rig.input.keys, Tapped(kLeft));
  EXPECT_EQ(rig.input.mouse, 0);
}

// Start, one record moved by (dx, dy) at the given spacing, then an end record with no second
// point, which is what makes the moved record the evaluated one.
TEST(ContactGestures, SwipeDirectionsAndSpacing) {
  struct Row {
    double dx, dy, spacing;
    uint8_t key;  // 0: none
  } rows[] = {
      {-25, 5, 20, kLeft},  {25, -5, 20, kRight},  {5, -25, 20, kLeft}, {-5, 25, 20, kRight},
      {-25, -25, 20, 0},    // diagonal
      {-25, 10, 20, 0},     // cross movement must be under 10
      {-20, 0, 20, 0},      // travel must exceed 20
      {-25, 0, 10, kLeft},  {-25, 0, 30, kLeft}, {-25, 0, 9.99, 0}, {-25, 0, 30.01, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.dx << ", " << row.dy << " at spacing " << row.spacing);
    Rig rig;
    rig.Add(Start, 200, 200, 200 + row.spacing, 200);
    rig.Add(Continuation, 200 + row.dx, 200 + row.dy, 200 + row.dx + row.spacing, 200 + row.dy);
    rig.Add(End, 200 + row.dx, 200 + row.dy, 0.0, 0.0);
    EXPECT_EQ(rig.input.keys, row.key == 0 ? std::vector<KeyEvent>{} : Tapped(row.key));
    EXPECT_EQ(rig.gestures.fired(), row.key != 0);
  }
}

TEST(ContactGestures, OneSwipePerSequenceAndTheNextSequenceMayFireAgain) {
  Rig rig;
  rig.Add(Start, 200, 200, 220, 200);
  for (int i = 0; i < 6; ++i) rig.Add(Continuation, 175, 205, 195, 205);
  EXPECT_EQ(rig.input.keys, Tapped(kLeft));

  rig.Add(Start, 200, 200, 220, 200);
  EXPECT_FALSE(rig.gestures.fired());
  rig.Add(Continuation, 230, 200, 250, 200);
  rig.Add(Continuation, 230, 200, 250, 200);
  EXPECT_EQ(rig.input.keys.size(), 4u);
  EXPECT_EQ(std::vector<KeyEvent>(rig.input.keys.begin() + 2, rig.input.keys.end()), Tapped(kRight));
}

// A start, a record 100 ms before `heldMs`, and the evaluated one at `heldMs`, with spacing 15 and
// the first finger (wobble, -wobble) from where it started.
TEST(ContactGestures, StillHoldSendsEscapeOnceAfterFifteenHundredMs) {
  struct Row {
    uint32_t heldMs;
    double wobble, spacing;
    bool escape;
  } rows[] = {{1500, 0, 15, false}, {1501, 0, 15, true},  {1501, 3, 15, true},
              {1501, 3.5, 15, false}, {1501, 0, 20, false}, {1501, 0, 10, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.heldMs << " ms, wobble " << row.wobble << ", spacing " << row.spacing);
    Rig rig;
    const double s = row.spacing, w = row.wobble;
    rig.Add(Start, 200, 200, 200 + s, 200, 0);
    rig.Add(Continuation, 201, 199, 201 + s, 199, row.heldMs - 100);
    rig.Add(Continuation, 200 + w, 200 - w, 200 + w + s, 200 - w, 100);
    EXPECT_TRUE(rig.input.keys.empty());  // the evaluated record is 1400 ms in
    rig.Add(Continuation, 200, 200, 200 + s, 200, 100);
    EXPECT_EQ(rig.input.keys, row.escape ? Tapped(kEscape) : std::vector<KeyEvent>{});
    if (row.escape) {
      for (int i = 0; i < 5; ++i) rig.Add(Continuation, 200, 200, 200 + s, 200, 100);
      EXPECT_EQ(rig.input.keys.size(), 2u);
    }
  }
}

// The first finger stays, the second moves away or closer: spacing 15 at the third record (the
// zoom reference), then two records beyond 5 from it.
TEST(ContactGestures, ZoomSendsOnTheSecondQualifyingRecord) {
  struct Row {
    double first, second;
    uint8_t key;
  } rows[] = {{21, 22, kAdd}, {9, 8.5, kSubtract}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    Rig rig;
    rig.Add(Start, 200, 200, 215, 200);
    rig.Add(Continuation, 200, 200, 215, 200);
    rig.Add(Continuation, 200, 200, 200 + row.first, 200);
    rig.Add(Continuation, 200, 200, 200 + row.second, 200);
    EXPECT_TRUE(rig.input.keys.empty());  // n = 4: the first only counts
    rig.Add(Continuation, 200, 200, 200 + row.second, 200);
    EXPECT_EQ(rig.input.keys, Pressed(row.key));
    EXPECT_TRUE(rig.gestures.fired());
    // The sent spacing is the new reference: staying there sends nothing more.
    for (int i = 0; i < 4; ++i) rig.Add(Continuation, 200, 200, 200 + row.second, 200);
    EXPECT_EQ(rig.input.keys.size(), 2u);
  }
}

TEST(ContactGestures, ZoomKeysRepeatAfterAFiredSwipe) {
  Rig rig;
  rig.Add(Start, 200, 200, 225, 200);
  rig.Add(Continuation, 175, 200, 200, 200);
  rig.Add(Continuation, 175, 200, 200, 200);  // swipe Left
  double spacing = 25;
  for (int i = 0; i < 4; ++i) {
    spacing += 6;
    rig.Add(Continuation, 175, 200, 175 + spacing, 200);
  }
  rig.Add(Continuation, 175, 200, 175 + spacing, 200);
  std::vector<KeyEvent> expected = Tapped(kLeft);
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), {{kAdd, 0, 0}, {kAdd, 0, key_flags::kKeyUp}});
  EXPECT_EQ(rig.input.keys, expected);
}

// Spacing 15, both fingers moving one unit per record: nothing up to n = 7, the key at n = 8.
TEST(ContactGestures, ScrollSendsOnTheThirdQualifyingRecord) {
  struct Row {
    double dx, dy;
    uint8_t key;
  } rows[] = {{0, 1, kScrollForward}, {1, 0, kScrollForward}, {0, -1, kScrollBack}, {-1, 0, kScrollBack}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.dx << ", " << row.dy);
    Rig rig;
    rig.Walk(7, 15, row.dx, row.dy);
    EXPECT_TRUE(rig.input.keys.empty());
    rig.Add(Continuation, 200 + 7 * row.dx, 200 + 7 * row.dy, 215 + 7 * row.dx, 200 + 7 * row.dy);
    EXPECT_EQ(rig.input.keys, Pressed(row.key));
  }
}

TEST(ContactGestures, TheStepCounterCarriesOverToTheNextSequence) {
  Rig rig;
  // One qualifying zoom record, then the sequence ends.
  rig.Add(Start, 200, 200, 215, 200);
  rig.Add(Continuation, 200, 200, 215, 200);
  rig.Add(Continuation, 200, 200, 221, 200);
  rig.Add(End, 200, 200, 0, 0);
  EXPECT_TRUE(rig.input.keys.empty());
  // In the next one the first qualifying record is already the second.
  rig.Add(Start, 200, 200, 215, 200);
  rig.Add(Continuation, 200, 200, 215, 200);
  rig.Add(Continuation, 200, 200, 221, 200);
  EXPECT_TRUE(rig.input.keys.empty());
  rig.Add(Continuation, 200, 200, 221, 200);
  EXPECT_EQ(rig.input.keys, Pressed(kAdd));
}

TEST(ContactGestures, AMissingSecondPointStopsTheEvaluation) {
  Rig rig;
  rig.Add(Start, 200, 200, 215, 200);
  rig.Add(Continuation, 200, 200, 215, 200);
  rig.Add(Continuation, 200, 200, 215, 0.0);
  rig.Add(Continuation, 200, 200, 215, 200);
  EXPECT_FALSE(rig.gestures.RecognizeGesture());  // as the evaluated record
  rig.Add(Continuation, 200, 200, 215, 200);
  EXPECT_FALSE(rig.gestures.RecognizeGesture());  // as the one before it
  rig.Add(Continuation, 200, 200, 215, 200);
  EXPECT_TRUE(rig.gestures.RecognizeGesture());
  rig.Add(End, 200, 200, 0.0, 0.0);
  EXPECT_TRUE(rig.gestures.RecognizeGesture());  // the end record itself is never evaluated
  EXPECT_EQ(rig.gestures.recordCount(), 7u);
}

// The recogniser as written, over every record of the sequence, to hold the kept-records buffer to.
class ReferenceRecognizer {
 public:
  ReferenceRecognizer(InputPort& input, Clock& clock) : input_(input), clock_(clock) {}

  void Add(ContactRecordKind kind, const PenSample& s) {
    if (kind == Start) {
      records_.clear();
      fired_ = false;
    }
    records_.push_back({kind, s.x, s.y, s.x2, s.y2, clock_.GetTickCount()});
    Recognize();
  }

  bool Recognize() {
    const size_t n = records_.size();
    if (n < 3) return false;
    const B7DATA& b = records_[n - 2];
    const B7DATA& g = records_[n - 3];
    const B7DATA& f = records_[0];
    if (b.x2 == 0.0 || b.y2 == 0.0 || g.x2 == 0.0 || g.y2 == 0.0) return false;
    const double d = std::sqrt((b.x2 - b.x1) * (b.x2 - b.x1) + (b.y2 - b.y1) * (b.y2 - b.y1));
    const double dxT = b.x1 - f.x1, dyT = b.y1 - f.y1;
    const double dx1 = b.x1 - g.x1, dy1 = b.y1 - g.y1, dx2 = b.x2 - g.x2, dy2 = b.y2 - g.y2;
    if (n == 3) previous_ = reference_ = d;
    if (10 <= d && d <= 30 && !fired_ && (std::fabs(dxT) > 20 || std::fabs(dyT) > 20)) {
      uint8_t key;
      if (dxT < -20 && std::fabs(dyT) < 10) key = 0x25;
      else if (dxT > 20 && std::fabs(dyT) < 10) key = 0x27;
      else if (std::fabs(dxT) < 10 && dyT < -20) key = 0x25;
      else if (std::fabs(dxT) < 10 && dyT > 20) key = 0x27;
      else return Finish(d);
      Tap(key);
      return Finish(d);
    }
    if (static_cast<int32_t>(b.time - f.time) > 1500 && 10 <= d && d < 20 && std::fabs(dxT) <= 3 &&
        std::fabs(dyT) <= 3 && !fired_) {
      Tap(0x1B);
      return Finish(d);
    }
    if (d > 8) {
      if (d - reference_ > 5 && n > 3) {
        if (++counter_ >= 2) Press(0x6B, d);
        return Finish(d);
      }
      if (d - reference_ < -5 && n > 3) {
        if (++counter_ >= 2) Press(0x6D, d);
        return Finish(d);
      }
    }
    if (d > 12 && std::fabs(d - previous_) < 4) {
      if ((dy1 + dy2 > 1 || dx1 + dx2 > 1) && n > 5) {
        if (++counter_ >= 3) Press(0x52, reference_);
      } else if ((dy1 + dy2 < -1 || dx1 + dx2 < -1) && n > 5) {
        if (++counter_ >= 3) Press(0x53, reference_);
      }
    }
    return Finish(d);
  }

  bool fired() const { return fired_; }

 private:
  bool Finish(double d) {
    previous_ = d;
    return true;
  }
  void Tap(uint8_t vk) {
    input_.SendKey(vk, 0x25, key_flags::kExtendedKey);
    input_.SendKey(vk, 0x25, key_flags::kExtendedKey | key_flags::kKeyUp);
    fired_ = true;
  }
  void Press(uint8_t vk, double newReference) {
    input_.SendKey(vk, 0, 0);
    input_.SendKey(vk, 0, key_flags::kKeyUp);
    reference_ = newReference;
    fired_ = true;
    counter_ = 0;
  }

  InputPort& input_;
  Clock& clock_;
  std::vector<B7DATA> records_;
  bool fired_ = false;
  double previous_ = 0, reference_ = 0;
  int counter_ = 0;
};

// Sequences of two-finger motion: each one is still, drifting, spreading or pinching, or all at
// once, at a fast or a slow report rate, with jitter, occasional missing second points, end records,
// and now and then records that follow an end without a new start.
struct Generator {
  explicit Generator(uint32_t seed) : rng(seed) {}

  int Pick(int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); }

  template <typename AddFn>
  void Sequence(int records, AddFn&& add) {
    const int style = Pick(0, 3);
    const bool drifts = style == 1 || style == 3, spreads = style == 2 || style == 3;
    const double vx = drifts ? Pick(-4, 4) * 0.5 : 0, vy = drifts ? Pick(-4, 4) * 0.5 : 0;
    const double grow = spreads ? Pick(-6, 6) * 0.5 : 0;
    const uint32_t every = Pick(0, 2) == 0 ? static_cast<uint32_t>(Pick(100, 400)) : static_cast<uint32_t>(Pick(1, 30));
    double x = Pick(100, 800), y = Pick(100, 400), spacing = Pick(8, 35);
    for (int i = 0; i < records; ++i) {
      x += vx + Pick(-1, 1) * 0.25;
      y += vy + Pick(-1, 1) * 0.25;
      spacing += grow + Pick(-1, 1) * 0.5;
      const bool missing = Pick(0, 40) == 0;
      ContactRecordKind kind = Continuation;
      if (i == 0) kind = Pick(0, 9) == 0 ? Continuation : Start;
      if (i > 0 && i == records - 1 && Pick(0, 1) == 0) kind = End;
      const bool noSecond = missing || kind == End;
      add(kind, Sample(x, y, noSecond ? 0.0 : x + spacing, noSecond ? 0.0 : y + spacing * 0.25), every);
    }
  }

  std::mt19937 rng;
};

void ExpectSameAsReference(uint32_t seed, const std::vector<int>& lengths, std::vector<KeyEvent>* all) {
  FakeInput input, referenceInput;
  sim::VirtualClock clock(0xFFFF0000u);  // wraps during the run
  ContactGestures gestures(input, clock);
  ReferenceRecognizer reference(referenceInput, clock);
  Generator gen(seed);
  int record = 0;
  for (int length : lengths) {
    gen.Sequence(length, [&](ContactRecordKind kind, const PenSample& s, uint32_t every) {
      if (::testing::Test::HasFatalFailure()) return;
      clock.Sleep(every);
      gestures.AddContactRecord(kind, s);
      reference.Add(kind, s);
      ++record;
      ASSERT_EQ(input.keys, referenceInput.keys) << "record " << record;
      ASSERT_EQ(gestures.fired(), reference.fired()) << "record " << record;
      if (record % 97 == 0) {  // an extra evaluation, as a caller may make
        ASSERT_EQ(gestures.RecognizeGesture(), reference.Recognize()) << "record " << record;
        ASSERT_EQ(input.keys, referenceInput.keys) << "record " << record;
      }
    });
  }
  all->insert(all->end(), input.keys.begin(), input.keys.end());
}

TEST(ContactGestures, KeptRecordsBehaveAsTheWholeSequence) {
  // Nothing in the recogniser grows with the sequence.
  static_assert(std::is_trivially_destructible_v<ContactGestures>);

  std::vector<KeyEvent> all;
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    std::vector<int> lengths;
    Generator pick(seed + 100);
    for (int i = 0; i < 300; ++i) lengths.push_back(pick.Pick(1, 40));
    ExpectSameAsReference(seed, lengths, &all);
  }
  {
    SCOPED_TRACE("long");
    ExpectSameAsReference(42, {10000, 5, 10000}, &all);
  }
  // The comparison means something only if every key came out somewhere.
  for (uint8_t vk : {kLeft, kRight, kEscape, kAdd, kSubtract, kScrollForward, kScrollBack}) {
    SCOPED_TRACE(static_cast<int>(vk));
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [vk](const KeyEvent& e) { return e.vk == vk; }));
  }
}

}  // namespace
}  // namespace qvx
