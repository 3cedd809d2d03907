#include "common/monitors.h"

#include <gtest/gtest.h>

#include <vector>

#include "calibration/coordinate_mapping.h"

namespace qvx {
namespace {

TEST(Monitors, ThePrimaryIsOneAndTheOthersFollowByLeftThenTop) {
  const Monitor primary{1024, 0, 800, 600};
  const Monitor left{0, 0, 1024, 768};
  const Monitor below{1024, 600, 800, 600};
  const Monitor farLeft{-1280, 100, 1280, 1024};
  EXPECT_EQ(NumberMonitors({primary, below, left, farLeft}), (std::vector<Monitor>{primary, farLeft, left, below}));
  EXPECT_EQ(NumberMonitors({}), std::vector<Monitor>{Monitor{}});
  EXPECT_EQ(VirtualDesktop({primary, farLeft, below}), (Monitor{-1280, 0, 3104, 1200}));
}

// A point of the board's monitor, taken over the virtual desktop, is found again on the same
// desktop pixel by the reader's floor(v x width / 65536), for every pixel of the monitor.
TEST(Monitors, APointOnTheBoardsMonitorKeepsItsPixelOverTheDesktop) {
  struct Row {
    Monitor board;
    Monitor desktop;
  } rows[] = {
      {{1024, 0, 800, 600}, {0, 0, 1824, 768}},
      {{0, 768, 800, 600}, {0, 0, 1024, 1368}},
      {{-1280, 100, 1280, 1024}, {-1280, 0, 3200, 1124}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.board.x);
    for (int32_t px = 0; px < row.board.width; ++px) {
      const int32_t onBoard = static_cast<int32_t>((int64_t{px} * 65536 + row.board.width - 1) / row.board.width);
      const AbsolutePoint v = OnVirtualDesktop({onBoard, 0}, row.board, row.desktop);
      ASSERT_EQ(row.desktop.x + int64_t{v.x} * row.desktop.width / 65536, row.board.x + px) << px;
    }
  }
}

}  // namespace
}  // namespace qvx
