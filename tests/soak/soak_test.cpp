// A soak of 24 virtual hours through the replay: every minute a tap, a drag, a still hold (a right
// click), a two-finger swipe and an edge key; every ten minutes the board unplugged and plugged back;
// every half hour the touch mode changed and reloaded; every hour a calibration started and
// cancelled. Whatever happens in between (the board going quiet and reconnecting, among it), every
// mouse event stays absolute and in range, no button is pressed twice, and nothing is left down.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "board_script.h"
#include "memory_settings_source.h"
#include "replay.h"
#include "support/effect_invariants.h"

namespace qvx {
namespace {

constexpr int kMinutes = 24 * 60;
constexpr int64_t kMinuteMs = 60'000;

std::string At(int64_t t) { return "at " + std::to_string(t) + "\n"; }

// The minute's activity keeps the board busy for about six seconds (no gap near the 2 s after
// which a quiet board counts as lost); the rest of the minute it is quiet, and the server loses it
// and reconnects every 3 s, as with a real board nobody touches.
std::string Minute(int m) {
  const int64_t base = 1000 + m * kMinuteMs;
  const std::string x = std::to_string(1000 + (m * 37) % 2000);
  std::string s;
  s += At(base) + "touch " + x + " 1000\ntouch " + x + " 1003\nrelease\nrelease\n";
  s += At(base + 1000) + "touch 500 500\nstroke 505 500 800 650 300 every 5\nrelease\nrelease\n";
  s += At(base + 2000) + "touch 2000 2000\ntouch 2004 2000\nhold 2004 2000 1200 every 50\nrelease\nrelease\n";
  s += At(base + 4000) + "multi 1000 1000 1200 1000\nmulti 1100 1000 1300 1000\nmulti 1300 1000 1500 1000\n"
                         "multi 1600 1000 1800 1000\nrelease\nrelease\n";
  s += At(base + 5000) + "key 2 down\ntouch 100 100\nkey 2 up\ntouch 101 100\nrelease\nrelease\n";
  if (m % 10 == 5) s += At(base + 20000) + "unplug\n" + At(base + 22500) + "plug\n";
  if (m % 30 == 15) {
    s += At(base + 30000) + "setting TouchMode " + std::string((m / 30) % 2 == 0 ? "1" : "2") + "\nmessage reload\n";
  }
  // While a reconnected worker runs: the calibration holds the board until the key cancels it.
  if (m % 60 == 45) s += At(base + 40000) + "command calibrate\n" + At(base + 41000) + "keypress\n";
  return s;
}

TEST(Soak, TwentyFourVirtualHoursLeaveNothingDown) {
  std::string script = "setting RightClick 1\n";
  for (int m = 0; m < kMinutes; ++m) script += Minute(m);
  sim::ParseResult parsed = sim::ParseBoardScript(script);
  ASSERT_TRUE(parsed.script) << parsed.error;

  test::EffectInvariants invariants;
  replay::Options options;
  replay::MemorySettingsSource source(nullptr);
  replay::RunReplay(options, std::move(*parsed.script), source,
                    [&invariants](int64_t time, const std::string& body) { invariants.Line(time, body); });
  EXPECT_EQ(invariants.Finish(), "");
  // The taps and drags of every minute became clicks, and the holds right clicks while the touch
  // mode gives them (half of the day: the other half is in mode 1, clicks only).
  EXPECT_GE(invariants.leftClicks(), 2u * kMinutes);
  EXPECT_GE(invariants.rightClicks(), static_cast<uint64_t>(kMinutes) / 2 - 10);
  std::printf("%llu effect lines, %llu left clicks, %llu right clicks\n",
              static_cast<unsigned long long>(invariants.lines()),
              static_cast<unsigned long long>(invariants.leftClicks()),
              static_cast<unsigned long long>(invariants.rightClicks()));
}

// A flood: a minute of reports one every millisecond (a drag back and forth), then ten thousand at
// one instant (back to back, as a board that stalled and caught up would send them). The engine
// keeps up with every report, and nothing is left down.
TEST(Soak, AFloodOfReportsIsTakenWholeAndLeavesNothingDown) {
  std::string script = "at 1000\ntouch 1000 1000\n";
  for (int pass = 0; pass < 60; ++pass) {
    script += pass % 2 == 0 ? "stroke 1001 1000 3001 1000 1000 every 1\n" : "stroke 3001 1000 1001 1000 1000 every 1\n";
  }
  script += "release\nrelease\nat 62000\ntouch 2000 2000\n";
  for (int i = 0; i < 10'000; ++i) script += "touch " + std::to_string(2001 + i % 5) + " 2000\n";
  script += "release\nrelease\n";
  sim::ParseResult parsed = sim::ParseBoardScript(script);
  ASSERT_TRUE(parsed.script) << parsed.error;

  test::EffectInvariants invariants;
  uint64_t moves = 0;
  replay::Options options;
  replay::MemorySettingsSource source(nullptr);
  replay::RunReplay(options, std::move(*parsed.script), source, [&](int64_t time, const std::string& body) {
    invariants.Line(time, body);
    if (body.rfind("mouse 8001 ", 0) == 0) ++moves;
  });
  EXPECT_EQ(invariants.Finish(), "");
  EXPECT_EQ(invariants.leftClicks(), 2u);
  // Every millisecond's sample of the minute moved the pointer (each 2 units from the one before:
  // beyond the jitter filter, within the jump filter).
  EXPECT_GE(moves, 59'000u);
}

}  // namespace
}  // namespace qvx
