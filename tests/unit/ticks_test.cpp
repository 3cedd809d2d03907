#include "common/ticks.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qvx {
namespace {

constexpr uint32_t kLastTick = 0xFFFFFFFFu;

TEST(ElapsedMs, IsTheSignedDifferenceAcrossTheWrap) {
  struct Row {
    uint32_t now, then;
    int32_t elapsed;
  } rows[] = {
      {2000, 0, 2000},
      {1999, kLastTick, 2000},      // the wrap between them
      {kLastTick, 1999, -2000},     // `then` after `now`
      {0x7FFFFFFFu, 0, INT32_MAX},  // the longest interval it tells
      {0x80000000u, 0, INT32_MIN},  // one more back reads as the future
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.now << " - " << row.then);
    EXPECT_EQ(ElapsedMs(row.now, row.then), row.elapsed);
  }
}

// The unsigned rule differs from a compare of ElapsedMs exactly where `then` lies after `now` or
// more than 24.8 days back.
TEST(WithinLastMs, CountsOnlyTheWindowBeforeNow) {
  struct Row {
    uint32_t now, then, window;
    bool within;
  } rows[] = {
      {500, 0, 500, true},
      {501, 0, 500, false},
      {499, kLastTick, 500, true},   // across the wrap
      {0, 1, 500, false},            // `then` after `now`; ElapsedMs is -1
      {0x80000001u, 0, 500, false},  // 24.8 days back; ElapsedMs is negative
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.now << " - " << row.then << " <= " << row.window);
    EXPECT_EQ(WithinLastMs(row.now, row.then, row.window), row.within);
  }
}

}  // namespace
}  // namespace qvx
