#include "board/board_link.h"

#include <gtest/gtest.h>

#include "support/fake_device_port.h"

namespace qvx {
namespace {

using Calls = std::vector<std::string>;

TEST(BoardLink, NothingReachesTheDeviceBeforeAnOpen) {
  test::FakeDevicePort port;
  BoardLink link(port, "dev");
  uint8_t buffer[32]{};
  EXPECT_EQ(link.Read(buffer, 32), 0);
  EXPECT_EQ(link.Write(buffer, 8), 0);
  EXPECT_EQ(link.Close(), 0);
  EXPECT_FALSE(link.IsConnected());
  EXPECT_TRUE(port.calls.empty());
}

TEST(BoardLink, FailedOpenLeavesItClosedAndDisconnected) {
  test::FakeDevicePort port;
  port.openSucceeds = false;
  BoardLink link(port, "dev");
  EXPECT_EQ(link.Open(), 0);
  EXPECT_FALSE(link.IsConnected());
  EXPECT_EQ(link.state(), BoardLink::State::Closed);
  EXPECT_EQ(link.Close(), 1);  // releases nothing
  uint8_t buffer[32]{};
  EXPECT_EQ(link.Read(buffer, 32), 0);
  EXPECT_EQ(port.calls, (Calls{"open dev"}));
}

TEST(BoardLink, SecondOpenReleasesTheFirstHandleFirst) {
  test::FakeDevicePort port;
  BoardLink link(port, "dev");
  EXPECT_EQ(link.Open(), 1);
  EXPECT_EQ(link.Open(), 1);
  EXPECT_TRUE(link.IsConnected());
  EXPECT_EQ(port.calls, (Calls{"open dev", "close", "open dev"}));
}

TEST(BoardLink, TransfersUseTheHundredMillisecondTimeOuts) {
  test::FakeDevicePort port;
  BoardLink link(port, "dev");
  link.Open();
  port.reads.push_back({0x88, 1, 2});
  uint8_t buffer[32]{};
  EXPECT_EQ(link.Read(buffer, 32), 3);
  EXPECT_EQ(link.Read(buffer, 32), 0);  // nothing to deliver
  EXPECT_EQ(link.Write(buffer, 8), 8);
  EXPECT_EQ(port.calls, (Calls{"open dev", "read 32 100", "read 32 100", "write 8 100"}));
}

TEST(BoardLink, BadArgumentsStartNoTransfer) {
  test::FakeDevicePort port;
  BoardLink link(port, "dev");
  link.Open();
  uint8_t buffer[32]{};
  EXPECT_EQ(link.Read(nullptr, 32), 0);
  EXPECT_EQ(link.Read(buffer, 0), 0);
  EXPECT_EQ(link.Read(buffer, -1), 0);
  EXPECT_EQ(link.Write(nullptr, 8), 0);
  EXPECT_EQ(link.Write(buffer, 0), 0);
  EXPECT_EQ(port.calls, (Calls{"open dev"}));
}

TEST(BoardLink, CloseAfterOpenReleasesOnceAndReportsOne) {
  test::FakeDevicePort port;
  {
    BoardLink link(port, "dev");
    link.Open();
    EXPECT_EQ(link.Close(), 1);
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(link.Close(), 1);
  }  // destruction closes nothing more
  EXPECT_EQ(port.calls, (Calls{"open dev", "close"}));
}

TEST(BoardLink, DestructionClosesAnOpenDevice) {
  test::FakeDevicePort port;
  { BoardLink link(port, "dev"); link.Open(); }
  EXPECT_EQ(port.calls, (Calls{"open dev", "close"}));
}

}  // namespace
}  // namespace qvx
