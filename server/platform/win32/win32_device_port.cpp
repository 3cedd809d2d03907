// The board link on Windows: the driver's device (or the simulator's message-mode pipe) opened for
// overlapped I/O, each transfer bounded by a wait on its own event.
//
// The OVERLAPPED record and the buffer of a transfer live until that transfer has completed: a
// transfer that times out is cancelled and then waited for, so the system never writes into a record
// or a caller's buffer that has gone, and a late block is never delivered into a stale buffer.
#include "platform/device_port.h"
#include "platform/win32/unique_handle.h"

namespace qvx {
namespace {

using win32::UniqueHandle;

// `record` is the direction's own: reads and writes each have one, so one of each may be pending at
// the same time (the worker reads while the user-interface thread writes).
template <typename Start>
int RunTransfer(HANDLE device, OVERLAPPED& record, uint32_t timeoutMs, Start start) {
  record = OVERLAPPED{};
  const UniqueHandle event = win32::MakeTransferEvent();  // released on every path below
  if (!event.valid()) {
    win32::TraceFailure("CreateEventA", ::GetLastError());
    return 0;
  }
  record.hEvent = event.get();

  DWORD count = 0;
  if (start(&record, &count)) return static_cast<int>(count);
  const DWORD error = ::GetLastError();
  if (error != ERROR_IO_PENDING) {
    win32::TraceFailure("transfer start", error);
    return 0;
  }

  switch (::WaitForSingleObject(event.get(), timeoutMs)) {
    case WAIT_OBJECT_0:
      if (::GetOverlappedResult(device, &record, &count, TRUE)) return static_cast<int>(count);
      win32::TraceFailure("GetOverlappedResult", ::GetLastError());
      return 0;
    case WAIT_TIMEOUT:
      if (!::CancelIo(device)) win32::TraceFailure("CancelIo", ::GetLastError());
      // Wait for the cancelled transfer to finish before the record and the buffer are reused or go.
      // A block that arrived between the time-out and the cancel has completed after all: it is
      // the board's report, and dropping it could lose a press or a release.
      if (::GetOverlappedResult(device, &record, &count, TRUE)) return static_cast<int>(count);
      return 0;
    default:  // a wait on our own valid event does not fail in practice
      win32::TraceFailure("WaitForSingleObject", ::GetLastError());
      return 0;
  }
}

class Win32DevicePort final : public DevicePort {
 public:
  bool Open(const std::string& path) override {
    device_ = UniqueHandle{::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!device_.valid()) win32::TraceFailure("CreateFileA", ::GetLastError());
    return device_.valid();
  }

  void Close() override { device_.reset(); }

  int Read(uint8_t* buffer, int length, uint32_t timeoutMs) override {
    if (!device_.valid() || buffer == nullptr || length <= 0) return 0;
    return RunTransfer(device_.get(), read_, timeoutMs, [&](OVERLAPPED* ov, DWORD* count) {
      return ::ReadFile(device_.get(), buffer, static_cast<DWORD>(length), count, ov) != FALSE;
    });
  }

  int Write(const uint8_t* buffer, int length, uint32_t timeoutMs) override {
    if (!device_.valid() || buffer == nullptr || length <= 0) return 0;
    return RunTransfer(device_.get(), write_, timeoutMs, [&](OVERLAPPED* ov, DWORD* count) {
      return ::WriteFile(device_.get(), buffer, static_cast<DWORD>(length), count, ov) != FALSE;
    });
  }

 private:
  UniqueHandle device_;
  OVERLAPPED read_{};
  OVERLAPPED write_{};
};

}  // namespace

std::unique_ptr<DevicePort> MakeSystemDevicePort() { return std::make_unique<Win32DevicePort>(); }

const char* DefaultDevicePath() { return "\\\\.\\Test03Device0"; }

}  // namespace qvx
