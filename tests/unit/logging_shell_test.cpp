#include "app/logging_shell.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "virtual_clock.h"

namespace qvx {
namespace {

// The loop's wait: until the earliest running timer, across the tick's wrap, and not at all once a
// paint is posted, which also wakes a loop that is already waiting.
TEST(LoopLoggingShell, WaitsUntilTheEarliestTimerAndAPostedPaintWakesIt) {
  sim::VirtualClock clock(0xFFFFFC00u);  // 1024 ms before the tick wraps
  EffectLog log([](int64_t, const std::string&) {}, [&clock] { return static_cast<int64_t>(clock.elapsed()); });
  LoopLoggingShell shell(log, clock, false);
  int wakes = 0;
  shell.WakeWith([&wakes] { ++wakes; });

  EXPECT_EQ(shell.MsUntilDue(), LoopLoggingShell::kNothingDue);
  shell.StartTimer(DialogTimer::Reconnect, 3000);
  clock.Sleep(1000);
  EXPECT_EQ(shell.MsUntilDue(), 2000u);
  shell.StartTimer(DialogTimer::MenuDismissal, 4000);
  shell.StartTimer(DialogTimer::ExitDelay, 500);
  EXPECT_EQ(shell.MsUntilDue(), 500u);
  shell.StopTimer(DialogTimer::ExitDelay);
  clock.Sleep(1500);  // past the wrap
  EXPECT_EQ(shell.MsUntilDue(), 500u);
  clock.Sleep(600);
  EXPECT_EQ(shell.MsUntilDue(), 0u);  // overdue counts as due now
  shell.StopTimer(DialogTimer::Reconnect);
  EXPECT_EQ(shell.MsUntilDue(), 1900u);

  EXPECT_EQ(wakes, 0);
  shell.RequestPaint();  // as the worker does
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(shell.MsUntilDue(), 0u);
}

}  // namespace
}  // namespace qvx
