// The real Linux device layer against a SOCK_SEQPACKET socket served by the test itself, and against
// plain device-like files. A few reads wait out their real 100 ms time-out: that is what they test.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "board/board_connection.h"
#include "board/board_link.h"
#include "calibration/board_readings_record.h"
#include "common/debug_log.h"
#include "platform/clock.h"
#include "platform/device_port.h"
#include "platform/linux/unique_fd.h"
#include "support/temp_folder.h"
#include "virtual_clock.h"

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

// The debug log's lines while it lives.
class CapturedLog final : public debug_log::Sink {
 public:
  CapturedLog() { debug_log::TurnOn(this); }
  ~CapturedLog() override { debug_log::TurnOn(nullptr); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;
  void Write(const char* line) override {
    const std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }
  int Count(const std::string& text) {
    const std::lock_guard lock(mutex_);
    int n = 0;
    for (const std::string& line : lines_) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

class NoHooks final : public ConnectionHooks {
 public:
  void SetTrayState(TrayState) override {}
  void EnableCalibrateItem() override {}
  void StartWorker() override {}
  void JoinEndedWorker() override {}
  void DeviceOpenProblemChanged(const OpenProblem& problem, const std::string&) override { changes.push_back(problem); }
  std::vector<OpenProblem> changes;
};

struct Attempts {
  OpenFailure kind = OpenFailure::None;
  int reasonLines = 0;   // "cannot open PATH: ..." lines in the log
  int openingLines = 0;  // "opening the device" lines
  int changes = 0;       // what the tray tip heard
};

// The connection sequence on the real device layer every 3 s for 10 s, as the reconnect timer runs it.
Attempts TenSecondsOfAttempts(const std::string& path) {
  CapturedLog log;
  auto port = MakeSystemDevicePort();
  BoardLink link(*port, path);
  sim::VirtualClock clock;
  RunState runState{RunStateValue::NotConnected};
  CalibrationData calibration;
  BoardReadingsRecord readings{calibration};
  EdgeKeyStates edgeKeys{};
  Shared<int32_t> startWhiteboard{1};
  NoHooks hooks;
  BoardConnection connection(link, clock, runState, readings, edgeKeys, startWhiteboard, hooks);
  for (int64_t at = 0; at <= 10000; at += 3000) {
    clock.AdvanceTo(at);
    EXPECT_FALSE(connection.ConnectBoard());
  }
  return {link.openProblem().kind, log.Count("connect: cannot open " + path + ": "),
          log.Count("connect: opening the device"), static_cast<int>(hooks.changes.size())};
}

// Runs `row` as a user without rights: as root, in a child that has become nobody; the result comes
// back through a pipe.
Attempts AsUserWithoutRights(const std::function<Attempts()>& row) {
  if (::geteuid() != 0) return row();
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    Attempts result;
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) result = row();
    const ssize_t n = ::write(fds[1], &result, sizeof(result));
    ::_exit(n == sizeof(result) ? 0 : 1);
  }
  ::close(fds[1]);
  Attempts result;
  const ssize_t n = ::read(fds[0], &result, sizeof(result));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(n, ssize_t(sizeof(result)));
  return result;
}

// Each reason a device does not open is told apart, and said once however often the timer tries.
TEST(LinuxDevicePort, SaysWhyTheDeviceDidNotOpenOncePerReason) {
  const test::TempFolder folder;
  const std::string file = folder.Write("notes", "notes");
  const std::string sub = folder / "folder";
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  // A node only its owner may open, in a folder others may pass through.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  const std::string locked = folder.Write("locked", "");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  struct Row {
    std::string path;
    bool withoutRights;
    OpenFailure kind;
    const char* words;
  };
  const Row rows[] = {
      {folder / "missing", false, OpenFailure::NoSuchDevice, "no such device"},
      {locked, true, OpenFailure::PermissionDenied, "permission denied"},
      {file, false, OpenFailure::NotADevice, "not a device (a regular file)"},
      {sub, false, OpenFailure::NotADevice, "not a device (a folder)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const auto attempts = [&row] { return TenSecondsOfAttempts(row.path); };
    const Attempts got = row.withoutRights ? AsUserWithoutRights(attempts) : attempts();
    EXPECT_EQ(got.kind, row.kind);
    EXPECT_EQ(got.reasonLines, 1);
    EXPECT_EQ(got.openingLines, 1);
    EXPECT_EQ(got.changes, 1);
    auto port = MakeSystemDevicePort();
    if (!row.withoutRights) {
      EXPECT_FALSE(port->Open(row.path));
      EXPECT_NE(port->LastOpenProblem().reason.find(row.words), std::string::npos) << port->LastOpenProblem().reason;
    }
  }
  EXPECT_EQ(test::ReadFile(file), "notes");
}

// A device that comes back is logged once, and what was told before is taken back.
TEST(LinuxDevicePort, AReconnectIsLoggedOnce) {
  CapturedLog log;
  const test::TempFolder folder;
  const std::string link = folder / "board";
  auto port = MakeSystemDevicePort();
  BoardLink boardLink(*port, link);
  Clock& clock = SystemClock();  // the handshake's reply window runs on it
  RunState runState{RunStateValue::NotConnected};
  CalibrationData calibration;
  BoardReadingsRecord readings{calibration};
  EdgeKeyStates edgeKeys{};
  Shared<int32_t> startWhiteboard{1};
  NoHooks hooks;
  BoardConnection connection(boardLink, clock, runState, readings, edgeKeys, startWhiteboard, hooks);
  EXPECT_FALSE(connection.ConnectBoard());
  ASSERT_EQ(::symlink("/dev/zero", link.c_str()), 0);  // a device that opens but never answers
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(connection.ConnectBoard());
  EXPECT_EQ(log.Count("connect: the device " + link + " opened"), 1);
  ASSERT_EQ(hooks.changes.size(), 2u);
  EXPECT_EQ(hooks.changes[1].kind, OpenFailure::None);
}

}  // namespace
}  // namespace qvx
