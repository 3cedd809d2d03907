// The board link on Windows: the driver's device (or the simulator's message-mode pipe) opened for
// overlapped I/O, each transfer bounded by a wait on its own event.
//
// Each direction has one transfer slot owned by the channel: the OVERLAPPED record, its event and the
// buffer the system reads into or writes from. They never live on a caller's stack, so the system
// never writes into memory that has gone. A transfer that times out is cancelled (CancelIoEx on its
// own record) and waited for at most kCancelWaitMs; one that is still pending then, or whose wait
// fails, marks the channel lost: the slot is kept aside for as long as the channel exists (and leaked
// with it if it never completed), and every later transfer fails at once, as on a closed channel,
// until the link closes the device and opens it again. The handle itself is closed only by Close,
// on the thread that owns the link's state, never under a transfer of the other direction.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device_port.h"
#include "platform/win32/unique_handle.h"

namespace qvx {
namespace {

using win32::UniqueHandle;

constexpr DWORD kCancelWaitMs = 1000;

struct TransferSlot {
  OVERLAPPED record{};
  UniqueHandle event = win32::MakeTransferEvent();
  std::vector<uint8_t> buffer;
};

enum class Outcome : uint8_t { Done, Failed, Lost };

struct Result {
  Outcome outcome;
  DWORD count;
};

template <typename Start>
Result RunTransfer(HANDLE device, TransferSlot& slot, uint32_t timeoutMs, Start start) {
  if (!slot.event.valid()) {
    win32::TraceFailure("CreateEventA", ::GetLastError());
    return {Outcome::Failed, 0};
  }
  slot.record = OVERLAPPED{};
  slot.record.hEvent = slot.event.get();
  ::ResetEvent(slot.event.get());

  DWORD count = 0;
  if (start(&slot.record, &count)) return {Outcome::Done, count};
  const DWORD error = ::GetLastError();
  if (error != ERROR_IO_PENDING) {
    win32::TraceFailure("transfer start", error);
    return {Outcome::Failed, 0};
  }

  const DWORD waited = ::WaitForSingleObject(slot.event.get(), timeoutMs);
  if (waited == WAIT_OBJECT_0) {
    if (::GetOverlappedResult(device, &slot.record, &count, FALSE)) return {Outcome::Done, count};
    win32::TraceFailure("GetOverlappedResult", ::GetLastError());
    return {Outcome::Failed, 0};
  }
  if (waited != WAIT_TIMEOUT) win32::TraceFailure("WaitForSingleObject", ::GetLastError());
  if (!::CancelIoEx(device, &slot.record) && ::GetLastError() != ERROR_NOT_FOUND) {
    win32::TraceFailure("CancelIoEx", ::GetLastError());
  }
  if (::WaitForSingleObject(slot.event.get(), kCancelWaitMs) != WAIT_OBJECT_0) {
    win32::TraceFailure("cancelled transfer still pending", ::GetLastError());
    return {Outcome::Lost, 0};
  }
  // A block that arrived between the time-out and the cancel has completed after all: it is the
  // board's report, and dropping it could lose a press or a release.
  if (::GetOverlappedResult(device, &slot.record, &count, FALSE)) return {Outcome::Done, count};
  return {Outcome::Failed, 0};
}

// Why CreateFileA failed with `error`, with what a user can do about it.
OpenProblem ProblemOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
      return {OpenFailure::NoSuchDevice,
              "no such device (the board is unplugged, or its driver is not installed: run Portwright)"};
    case ERROR_ACCESS_DENIED:
      return {OpenFailure::PermissionDenied,
              "access denied: this user may not open the device (or another program holds it)"};
    case ERROR_SHARING_VIOLATION:
    case ERROR_PIPE_BUSY:
    case ERROR_BUSY:
      return {OpenFailure::Busy, "busy: another program holds the device"};
    default:
      return {OpenFailure::Other, "the device did not open (error " + std::to_string(error) + ")"};
  }
}

class Win32DevicePort final : public DevicePort {
 public:
  ~Win32DevicePort() override {
    device_.reset();  // closing the handle ends what the driver still holds, on any driver that behaves
    std::lock_guard lock(lostMutex_);
    for (std::unique_ptr<TransferSlot>& slot : lostSlots_) {
      // A transfer that never completed may still be written by the system: its memory is left to it.
      if (!HasOverlappedIoCompleted(&slot->record)) static_cast<void>(slot.release());
    }
  }

  bool Open(const std::string& path) override {
    problem_ = {};
    device_ = UniqueHandle{::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!device_.valid()) {
      const DWORD error = ::GetLastError();
      win32::TraceFailure("CreateFileA", error);
      problem_ = ProblemOf(error);
      return false;
    }
    // The path is a setting a user can point anywhere: a file on a disk named by mistake must not be
    // written by the handshake. Only a device or a pipe is the board.
    if (::GetFileType(device_.get()) == FILE_TYPE_DISK) {
      win32::TraceFailure("not a device (a file on a disk)", ERROR_INVALID_FUNCTION);
      problem_ = {OpenFailure::NotADevice, "not a device (a file on a disk)"};
      device_.reset();
      return false;
    }
    return true;
  }

  OpenProblem LastOpenProblem() const override { return problem_; }

  void Close() override {
    device_.reset();
    lost_ = false;
  }

  int Read(uint8_t* buffer, int length, uint32_t timeoutMs) override {
    if (!device_.valid() || lost_ || buffer == nullptr || length <= 0) return 0;
    TransferSlot& slot = Slot(read_, length);
    const Result result = Finish(read_, RunTransfer(device_.get(), slot, timeoutMs, [&](OVERLAPPED* ov, DWORD* count) {
      return ::ReadFile(device_.get(), slot.buffer.data(), static_cast<DWORD>(length), count, ov) != FALSE;
    }));
    if (result.outcome != Outcome::Done) return 0;
    const DWORD count = std::min(result.count, static_cast<DWORD>(length));
    std::memcpy(buffer, slot.buffer.data(), count);
    return static_cast<int>(count);
  }

  int Write(const uint8_t* buffer, int length, uint32_t timeoutMs) override {
    if (!device_.valid() || lost_ || buffer == nullptr || length <= 0) return 0;
    TransferSlot& slot = Slot(write_, length);
    std::memcpy(slot.buffer.data(), buffer, static_cast<size_t>(length));
    const Result result = Finish(write_, RunTransfer(device_.get(), slot, timeoutMs, [&](OVERLAPPED* ov, DWORD* count) {
      return ::WriteFile(device_.get(), slot.buffer.data(), static_cast<DWORD>(length), count, ov) != FALSE;
    }));
    return result.outcome == Outcome::Done ? static_cast<int>(result.count) : 0;
  }

 private:
  // The direction's slot, made anew after one was lost, with room for `length` bytes.
  TransferSlot& Slot(std::unique_ptr<TransferSlot>& slot, int length) {
    if (!slot) slot = std::make_unique<TransferSlot>();
    if (slot->buffer.size() < static_cast<size_t>(length)) slot->buffer.resize(static_cast<size_t>(length));
    return *slot;
  }

  Result Finish(std::unique_ptr<TransferSlot>& slot, Result result) {
    if (result.outcome == Outcome::Lost) {
      lost_ = true;
      std::lock_guard lock(lostMutex_);
      lostSlots_.push_back(std::move(slot));
    }
    return result;
  }

  UniqueHandle device_;
  OpenProblem problem_;
  // One slot per direction, so a read and a write may be pending at the same time (the worker reads
  // while the user-interface thread writes).
  std::unique_ptr<TransferSlot> read_;
  std::unique_ptr<TransferSlot> write_;
  std::atomic<bool> lost_{false};
  std::mutex lostMutex_;
  std::vector<std::unique_ptr<TransferSlot>> lostSlots_;
};

}  // namespace

std::unique_ptr<DevicePort> MakeSystemDevicePort() { return std::make_unique<Win32DevicePort>(); }

const char* DefaultDevicePath() { return "\\\\.\\Test03Device0"; }

}  // namespace qvx
