// The real Windows device layer against a message-mode named pipe that the test serves itself with
// overlapped I/O. The pipe has no outbound buffer, so each block the server writes stays pending
// until one read of the host takes it, as the board's driver hands over one report per read.
// A few transfers wait out a real time-out: that is what they test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_port.h"
#include "platform/win32/unique_handle.h"

namespace qvx {
namespace {

using win32::UniqueHandle;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kTimeoutMs = 100;
constexpr DWORD kServerWaitMs = 2000;  // bounds every wait of the server side, so no test can hang

std::string UniquePipeName(const char* what) {
  static int counter = 0;
  char name[96];
  std::snprintf(name, sizeof(name), "\\\\.\\pipe\\qvx_port_test_%lu_%s_%d", ::GetCurrentProcessId(), what, ++counter);
  return name;
}

Bytes Pattern(size_t length, uint8_t first) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// One overlapped operation of the server, with its own event and buffer.
class ServerOp {
 public:
  ServerOp() { EXPECT_TRUE(event_.valid()); }
  ~ServerOp() {
    if (state_ == State::Started) Finish(0);
  }
  ServerOp(const ServerOp&) = delete;
  ServerOp& operator=(const ServerOp&) = delete;

  void StartWrite(HANDLE pipe, const Bytes& bytes) {
    buffer_ = bytes;
    DWORD n = 0;
    Started(pipe, ::WriteFile(pipe, buffer_.data(), static_cast<DWORD>(buffer_.size()), &n, Begin()));
  }
  void StartRead(HANDLE pipe) {
    buffer_.assign(64, 0);
    DWORD n = 0;
    Started(pipe, ::ReadFile(pipe, buffer_.data(), static_cast<DWORD>(buffer_.size()), &n, Begin()));
  }
  // The byte count once it has completed; nothing if it failed, or if it was still pending after
  // `waitMs` (it is then cancelled).
  std::optional<DWORD> Finish(DWORD waitMs = kServerWaitMs) {
    if (state_ != State::Started) return std::nullopt;
    state_ = State::Idle;
    if (::WaitForSingleObject(event_.get(), waitMs) != WAIT_OBJECT_0) ::CancelIo(pipe_);
    DWORD n = 0;
    if (!::GetOverlappedResult(pipe_, &record_, &n, TRUE)) return std::nullopt;
    return n;
  }
  Bytes Received(DWORD n) const { return Bytes(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n)); }

 private:
  enum class State : uint8_t { Idle, Started, Failed };

  OVERLAPPED* Begin() {
    record_ = OVERLAPPED{};
    record_.hEvent = event_.get();
    return &record_;
  }
  void Started(HANDLE pipe, BOOL completed) {
    pipe_ = pipe;
    state_ = completed || ::GetLastError() == ERROR_IO_PENDING ? State::Started : State::Failed;
  }

  UniqueHandle event_ = win32::MakeTransferEvent();
  OVERLAPPED record_{};
  HANDLE pipe_ = nullptr;
  State state_ = State::Idle;
  Bytes buffer_;
};

UniqueHandle MakePipe(const std::string& name, DWORD inboundBytes = 4096) {
  return UniqueHandle{::CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                         PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0,
                                         inboundBytes, 0, nullptr)};
}

class Win32DevicePortTest : public ::testing::Test {
 protected:
  // Serves a fresh pipe and opens the port on it.
  void Connect(DWORD inboundBytes = 4096) {
    name_ = UniquePipeName("pipe");
    pipe_ = MakePipe(name_, inboundBytes);
    ASSERT_TRUE(pipe_.valid()) << "CreateNamedPipeA error " << ::GetLastError();
    ASSERT_TRUE(port_->Open(name_));
    // The host opened first, so the instance is connected already.
    UniqueHandle event = win32::MakeTransferEvent();
    OVERLAPPED record{};
    record.hEvent = event.get();
    const BOOL connected = ::ConnectNamedPipe(pipe_.get(), &record);
    ASSERT_TRUE(connected || ::GetLastError() == ERROR_PIPE_CONNECTED) << "ConnectNamedPipe error " << ::GetLastError();
  }

  // What the server receives next as one message; empty if nothing comes.
  Bytes ServerReceive(DWORD waitMs = kServerWaitMs) {
    ServerOp read;
    read.StartRead(pipe_.get());
    const std::optional<DWORD> n = read.Finish(waitMs);
    return n ? read.Received(*n) : Bytes{};
  }

  std::unique_ptr<DevicePort> port_ = MakeSystemDevicePort();
  std::string name_;
  UniqueHandle pipe_;
};

TEST_F(Win32DevicePortTest, EachReadTakesOneWholeBlock) {
  Connect();
  for (const size_t length : {size_t{1}, size_t{8}, size_t{31}, size_t{32}}) {
    SCOPED_TRACE(length);
    const Bytes block = Pattern(length, static_cast<uint8_t>(length));
    ServerOp write;
    write.StartWrite(pipe_.get(), block);
    Bytes buffer(32, 0xEE);
    ASSERT_EQ(port_->Read(buffer.data(), 32, kTimeoutMs), static_cast<int>(length));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(length)), block);
    EXPECT_EQ(write.Finish(), std::optional<DWORD>(static_cast<DWORD>(length)));
  }
}

TEST_F(Win32DevicePortTest, WriteSendsTheCommandAsOneMessage) {
  Connect();
  const Bytes first = Pattern(8, 0xB8);
  const Bytes second = Pattern(8, 0x10);
  EXPECT_EQ(port_->Write(first.data(), 8, kTimeoutMs), 8);
  EXPECT_EQ(port_->Write(second.data(), 8, kTimeoutMs), 8);
  EXPECT_EQ(ServerReceive(), first);
  EXPECT_EQ(ServerReceive(), second);
}

// A read that timed out must be withdrawn: had it stayed pending, the next block would land in the
// stale buffer and the following read would find nothing.
TEST_F(Win32DevicePortTest, ReadWithNothingToDeliverTimesOutAndLeavesNothingPending) {
  Connect();
  Bytes stale(32, 0xEE);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port_->Read(stale.data(), 32, kTimeoutMs), 0);
  const int64_t elapsed = MillisecondsSince(start);
  EXPECT_GE(elapsed, 90);  // the system timer may round the wait down by a tick
  EXPECT_LT(elapsed, 1000);

  const Bytes block = Pattern(32, 0x88);
  ServerOp write;
  write.StartWrite(pipe_.get(), block);
  Bytes fresh(32, 0);
  EXPECT_EQ(port_->Read(fresh.data(), 32, kTimeoutMs), 32);
  EXPECT_EQ(fresh, block);
  EXPECT_EQ(write.Finish(), std::optional<DWORD>(32));
  EXPECT_EQ(stale, Bytes(32, 0xEE));
}

// With no inbound buffer a write completes only when the server reads; one that times out is
// withdrawn and delivers nothing afterwards.
TEST_F(Win32DevicePortTest, WriteThatIsNotTakenTimesOutAndDeliversNothingLater) {
  Connect(0);
  const Bytes command = Pattern(8, 0xB8);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port_->Write(command.data(), 8, kTimeoutMs), 0);
  EXPECT_GE(MillisecondsSince(start), 90);
  EXPECT_EQ(ServerReceive(kTimeoutMs), Bytes{});
}

// The worker reads while the user-interface thread writes: each direction has its own record, so
// the write neither disturbs the pending read nor waits for it.
TEST_F(Win32DevicePortTest, ReadAndWriteMayBePendingAtTheSameTime) {
  Connect();
  const Bytes reply = Pattern(32, 0x88);
  Bytes received(32, 0);
  int readCount = -1;
  std::thread reader([&] { readCount = port_->Read(received.data(), 32, 3000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the read become pending

  const Bytes command = Pattern(8, 0xB8);
  EXPECT_EQ(port_->Write(command.data(), 8, kTimeoutMs), 8);
  EXPECT_EQ(ServerReceive(), command);
  ServerOp write;
  write.StartWrite(pipe_.get(), reply);
  reader.join();
  EXPECT_EQ(readCount, 32);
  EXPECT_EQ(received, reply);
  EXPECT_EQ(write.Finish(), std::optional<DWORD>(32));
}

TEST_F(Win32DevicePortTest, TransfersFailAtOnceWhenTheOtherEndHasGone) {
  Connect();
  pipe_.reset();
  uint8_t buffer[32]{};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port_->Read(buffer, 32, 1000), 0);
  EXPECT_EQ(port_->Write(buffer, 8, 1000), 0);
  EXPECT_LT(MillisecondsSince(start), 500);  // failures, not time-outs
}

TEST(Win32DevicePort, OpenFailsForAnAbsentOrBusyDevice) {
  const std::string absent = UniquePipeName("absent");
  const std::string busy = UniquePipeName("busy");
  const UniqueHandle busyPipe = MakePipe(busy);
  ASSERT_TRUE(busyPipe.valid());
  auto first = MakeSystemDevicePort();
  ASSERT_TRUE(first->Open(busy));  // takes the only instance

  for (const std::string& path : {absent, busy, std::string("\\\\.\\qvx_no_such_device")}) {
    SCOPED_TRACE(path);
    auto port = MakeSystemDevicePort();
    EXPECT_FALSE(port->Open(path));
  }
}

TEST(Win32DevicePort, AFileOnADiskIsNotTheBoardAndIsLeftAsItWas) {
  char folder[MAX_PATH] = {};
  ASSERT_GT(::GetTempPathA(MAX_PATH, folder), 0u);
  const std::string path = std::string(folder) + "qvx_not_a_board_" + std::to_string(::GetCurrentProcessId()) + ".txt";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("notes", file);
    std::fclose(file);
  }
  auto port = MakeSystemDevicePort();
  EXPECT_FALSE(port->Open(path));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  char text[16] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof(text), file), 5u);
  std::fclose(file);
  EXPECT_STREQ(text, "notes");
  ::DeleteFileA(path.c_str());
}

// GetProcessHandleCount is the natural measure, but Wine answers 0 whatever is open; counting the
// handle values that the system accepts does the same job there. A method is used only once it has
// been seen to count one more event.
class HandleCounter {
 public:
  HandleCounter() {
    for (const Method method : {Method::ProcessCount, Method::ValueScan}) {
      const std::optional<DWORD> without = Count(method);
      const UniqueHandle extra = win32::MakeTransferEvent();
      const std::optional<DWORD> with = Count(method);
      if (extra.valid() && without && with && *with == *without + 1) {
        method_ = method;
        return;
      }
    }
  }
  bool usable() const { return method_.has_value(); }
  DWORD Count() const { return Count(*method_).value_or(0); }

 private:
  enum class Method : uint8_t { ProcessCount, ValueScan };
  static constexpr uintptr_t kScannedValues = uintptr_t{1} << 13;

  static std::optional<DWORD> Count(Method method) {
    DWORD n = 0;
    switch (method) {
      case Method::ProcessCount:
        if (!::GetProcessHandleCount(::GetCurrentProcess(), &n) || n == 0) return std::nullopt;
        return n;
      case Method::ValueScan:
        for (uintptr_t value = 4; value < kScannedValues; value += 4) {
          DWORD flags = 0;
          if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++n;
        }
        return n;
    }
    return std::nullopt;
  }

  std::optional<Method> method_;
};

TEST_F(Win32DevicePortTest, HoldsNoHandleAfterManyTransfers) {
  const HandleCounter counter;
  if (!counter.usable()) GTEST_SKIP() << "this system offers no way to count the process's handles";
  Connect();
  ServerOp write;  // the test's own helpers keep their handles out of the count
  // The channel's two transfer slots make their events on their first transfers and keep them.
  DWORD before = 0;
  for (int i = 0; i < 101; ++i) {
    if (i == 1) before = counter.Count();
    const Bytes block = Pattern(32, static_cast<uint8_t>(i));
    write.StartWrite(pipe_.get(), block);
    uint8_t buffer[32]{};
    ASSERT_EQ(port_->Read(buffer, 32, kTimeoutMs), 32);
    ASSERT_EQ(write.Finish(), std::optional<DWORD>(32));
    ASSERT_EQ(port_->Write(buffer, 8, kTimeoutMs), 8);
    ASSERT_EQ(port_->Read(buffer, 32, 1), 0);  // timed out and cancelled
  }
  EXPECT_EQ(counter.Count(), before);

  pipe_.reset();
  for (int i = 0; i < 20; ++i) {
    uint8_t buffer[32]{};
    EXPECT_EQ(port_->Read(buffer, 32, kTimeoutMs), 0);  // failed at the start
    EXPECT_EQ(port_->Write(buffer, 8, kTimeoutMs), 0);
    EXPECT_FALSE(port_->Open(name_));
  }
  EXPECT_EQ(counter.Count(), before - 2);  // only the server's pipe, and the device with the failed Open
}

}  // namespace
}  // namespace qvx
