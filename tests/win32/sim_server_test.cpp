// The simulator's named-pipe server, run on a thread of the test, reached by hosts through the real
// Windows device layer: what the probe and the server rely on when they play a simulated board.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "board/wire_format.h"
#include "platform/device_port.h"
#include "platform/win32/unique_handle.h"
#include "sim_server.h"
#include "support/simulated_board.h"

namespace qvx {
namespace {

constexpr uint32_t kReadMs = 1000;  // long enough for any block the script sends soon

class SimServerTest : public ::testing::Test {
 protected:
  void Serve(std::string_view script) {
    board_.emplace(test::ParseOrDie(script));
    server_ = std::thread([this] { result_ = sim::ServeBoard(name_, *board_, stop_); });
  }

  void TearDown() override {
    if (!server_.joinable()) return;
    const auto start = std::chrono::steady_clock::now();
    stop_ = true;
    server_.join();
    EXPECT_EQ(result_, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(MakeSystemDevicePort()->Open(name_)) << "the pipe outlived the server";
  }

  // Opens `port` on the simulator, trying until the server has (re)created or freed its instance.
  bool OpenWithin(DevicePort& port, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!port.Open(name_)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      ::Sleep(10);
    }
    return true;
  }

  // Sends the handshake and reads until the board's reply; true when a valid one came.
  static bool Handshake(DevicePort& port) {
    const wire::CommandPacket command = wire::BuildCommand(wire::BoardCommand::Handshake);
    if (port.Write(command.data(), wire::kCommandSize, 100) != wire::kCommandSize) return false;
    wire::Block reply{};
    const int n = port.Read(reply.data(), wire::kReportSize, kReadMs);
    return wire::IsValidReply(wire::BoardCommand::Handshake, reply, n);
  }

  std::string name_ = [] {
    char name[80];
    std::snprintf(name, sizeof(name), "\\\\.\\pipe\\qvx_sim_test_%lu", ::GetCurrentProcessId());
    return std::string(name);
  }();
  std::optional<sim::BoardModel> board_;
  std::atomic<bool> stop_{false};
  int result_ = -1;
  std::thread server_;
};

TEST_F(SimServerTest, OneHostAtATimeAndAHostThatReopensIsServedAgain) {
  Serve("");
  auto first = MakeSystemDevicePort();
  ASSERT_TRUE(OpenWithin(*first, std::chrono::seconds(2)));
  EXPECT_TRUE(Handshake(*first));

  auto second = MakeSystemDevicePort();
  EXPECT_FALSE(second->Open(name_)) << "a second host was let in";

  first->Close();
  ASSERT_TRUE(OpenWithin(*second, std::chrono::seconds(2)));
  EXPECT_TRUE(Handshake(*second));
  second->Close();
  ASSERT_TRUE(OpenWithin(*first, std::chrono::seconds(2)));
  EXPECT_TRUE(Handshake(*first));
}

// Blocks queued together still reach the host one per read, and those sent before an unplug stay
// readable; then the device is gone until it is plugged in again.
TEST_F(SimServerTest, BlocksArriveOneByOneAndUnplugRemovesTheDeviceUntilPlug) {
  Serve(
      "at 50\n"
      "raw 88 B9 00 41\n"
      "touch 300 400\n"
      "unplug\n"
      "at 400\n"
      "plug\n");
  auto host = MakeSystemDevicePort();
  ASSERT_TRUE(OpenWithin(*host, std::chrono::seconds(2)));
  const auto connected = std::chrono::steady_clock::now();
  ::Sleep(150);  // both blocks are queued before the host reads; a pipe holding both would merge them

  wire::Block first{}, second{}, after{};
  ASSERT_EQ(host->Read(first.data(), wire::kReportSize, kReadMs), 4);
  ASSERT_EQ(host->Read(second.data(), wire::kReportSize, kReadMs), wire::kReportSize);
  EXPECT_EQ(first[wire::kReportStatus], wire::kStatusIdle);
  EXPECT_EQ(second[wire::kReportStatus], wire::kStatusTouch);
  const auto drained = std::chrono::steady_clock::now();
  EXPECT_EQ(host->Read(after.data(), wire::kReportSize, kReadMs), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - drained, std::chrono::milliseconds(500)) << "not gone, only silent";
  host->Close();

  auto newcomer = MakeSystemDevicePort();
  if (std::chrono::steady_clock::now() - connected < std::chrono::milliseconds(300)) {
    EXPECT_FALSE(newcomer->Open(name_)) << "opened while unplugged";
  }
  ASSERT_TRUE(OpenWithin(*newcomer, std::chrono::seconds(2)));
  EXPECT_GE(std::chrono::steady_clock::now() - connected, std::chrono::milliseconds(350));
  EXPECT_TRUE(Handshake(*newcomer));
}

}  // namespace
}  // namespace qvx
