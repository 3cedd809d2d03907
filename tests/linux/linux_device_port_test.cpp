// The real Linux device layer against a SOCK_SEQPACKET socket served by the test itself, and against
// plain device-like files. A few reads wait out their real 100 ms time-out: that is what they test.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board_link.h"
#include "platform/device_port.h"
#include "platform/linux/unique_fd.h"
#include "support/temp_folder.h"

namespace qvx {
namespace {

class SeqpacketServer {
 public:
  SeqpacketServer() : path_(folder_ / "board.sock") {
    EXPECT_FALSE(folder_.path().empty());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof(addr.sun_path) - 1);
    listener_ = UniqueFd{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0)};
    EXPECT_EQ(::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
    EXPECT_EQ(::listen(listener_.get(), 1), 0);
  }
  SeqpacketServer(const SeqpacketServer&) = delete;
  SeqpacketServer& operator=(const SeqpacketServer&) = delete;

  void Accept() { host_ = UniqueFd{::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC)}; }
  void Send(const std::string& bytes) { ASSERT_EQ(::send(host_.get(), bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }
  std::string Receive() {
    char buffer[64];
    const ssize_t n = ::recv(host_.get(), buffer, sizeof(buffer), MSG_DONTWAIT);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }
  void DropHost() { host_.reset(); }
  const std::string& path() const { return path_; }

 private:
  test::TempFolder folder_;
  std::string path_;
  UniqueFd listener_, host_;
};

TEST(LinuxDevicePort, SocketDeliversOneBlockPerRead) {
  SeqpacketServer server;
  auto port = MakeSystemDevicePort();
  BoardLink link(*port, server.path());
  ASSERT_EQ(link.Open(), 1);
  server.Accept();
  server.Send("\x88\x01\x02");
  server.Send(std::string(32, 'x'));
  uint8_t buffer[32]{};
  EXPECT_EQ(link.Read(buffer, 32), 3);
  EXPECT_EQ(link.Read(buffer, 32), 32);
  EXPECT_EQ(buffer[0], 'x');

  const uint8_t command[8] = {0xB8, 0x1B, 0x04, 0xD7, 0, 0, 0, 0};
  EXPECT_EQ(link.Write(command, 8), 8);
  EXPECT_EQ(server.Receive(), std::string(reinterpret_cast<const char*>(command), 8));
}

TEST(LinuxDevicePort, ReadWithNothingToDeliverTimesOutAndLosesNothingLater) {
  SeqpacketServer server;
  auto port = MakeSystemDevicePort();
  BoardLink link(*port, server.path());
  ASSERT_EQ(link.Open(), 1);
  server.Accept();
  uint8_t buffer[32]{};
  EXPECT_EQ(link.Read(buffer, 32), 0);
  server.Send("\x88\x42");
  EXPECT_EQ(link.Read(buffer, 32), 2);  // the next read gets it, into its own buffer
  EXPECT_EQ(buffer[1], 0x42);
}

TEST(LinuxDevicePort, ClosedPeerOrMissingDeviceFailsAtOnce) {
  auto port = MakeSystemDevicePort();
  BoardLink missing(*port, "/nonexistent/Test03Device0");
  EXPECT_EQ(missing.Open(), 0);
  EXPECT_FALSE(missing.IsConnected());

  SeqpacketServer server;
  BoardLink link(*port, server.path());
  ASSERT_EQ(link.Open(), 1);
  server.Accept();
  server.DropHost();
  uint8_t buffer[32]{};
  EXPECT_EQ(link.Read(buffer, 32), 0);
  EXPECT_EQ(link.Write(buffer, 8), 0);
}

TEST(LinuxDevicePort, ARegularFileOrAPipeIsNotTheBoardAndIsNeverWritten) {
  const test::TempFolder folder;
  const std::string path = folder.Write("notes", "notes");
  auto port = MakeSystemDevicePort();
  EXPECT_FALSE(port->Open(path));
  EXPECT_EQ(test::ReadFile(path), "notes");

  const std::string fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(MakeSystemDevicePort()->Open(fifo));
}

TEST(LinuxDevicePort, CharacterDevicesOpenWithoutBeingASocket) {
  auto port = MakeSystemDevicePort();
  BoardLink link(*port, "/dev/zero");
  ASSERT_EQ(link.Open(), 1);
  uint8_t buffer[32];
  std::memset(buffer, 0xFF, sizeof(buffer));
  EXPECT_EQ(link.Read(buffer, 32), 32);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(link.Write(buffer, 8), 8);
}

}  // namespace
}  // namespace qvx
