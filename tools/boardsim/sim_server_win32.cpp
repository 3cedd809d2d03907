// The simulator's Windows server: one instance of a message-mode named pipe, served with overlapped
// I/O. The host opens the pipe as it opens the board's device and reads it in byte mode, so two
// blocks waiting in the pipe would arrive as one read; the pipe therefore has no outbound buffer and
// only one block is written at a time: each write completes when the host has read it, and each read
// of the host gets exactly one block, as from the board's driver. While the board is unplugged no
// instance exists, so a host's open fails as it would for an absent device.
#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/win32/unique_handle.h"
#include "script_clock.h"
#include "sim_server.h"

namespace qvx::sim {
namespace {

using win32::UniqueHandle;

constexpr DWORD kWaitCapMs = 200;       // how long a wait may sleep before the stop flag is looked at again
constexpr DWORD kInboundBytes = 4096;   // the host's commands complete at once, as on a socket
constexpr DWORD kOutboundBytes = 0;     // see the top of the file
constexpr DWORD kTerminationGraceMs = 2000;

// One overlapped operation on the pipe. Its record and buffer belong to the server, and a pending
// operation is always cancelled and waited for before the instance is closed or the host dropped.
struct Operation {
  UniqueHandle event = win32::MakeTransferEvent();
  OVERLAPPED record{};
  bool pending = false;

  OVERLAPPED* Begin() {
    record = OVERLAPPED{};
    record.hEvent = event.get();
    return &record;
  }
};

enum class Outcome : uint8_t { NotFinished, Done, Failed };

class PipeServer {
 public:
  PipeServer(std::string name, BoardModel& board) : name_(std::move(name)), board_(board) {}
  ~PipeServer() { ClosePipe(); }
  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;

  int Run(const std::atomic<bool>& stop) {
    if (!connect_.event.valid() || !read_.event.valid() || !write_.event.valid()) {
      std::fprintf(stderr, "qvx_boardsim: cannot create events (error %lu)\n", ::GetLastError());
      return 1;
    }
    if (!Listen()) {
      std::fprintf(stderr, "qvx_boardsim: cannot create the pipe %s (error %lu)\n", name_.c_str(), ::GetLastError());
      return 1;
    }
    while (!stop.load()) {
      board_.AdvanceTo(clock_.Now());
      FollowPlug();
      Pump();
      if (!Wait()) return 1;
    }
    ClosePipe();
    return 0;
  }

 private:
  bool Listen() {
    pipe_ = UniqueHandle{::CreateNamedPipeA(
        name_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kOutboundBytes,
        kInboundBytes, 0, nullptr)};
    return pipe_.valid();
  }

  // Unplug removes the instance, once a host that still holds it has read what was sent before;
  // plug brings it back. A new instance cannot be made while that host keeps the old one open, so
  // creating it is tried again on every pass.
  void FollowPlug() {
    if (hostAttached_ && board_.hostSevered() && !board_.HasBlock()) ClosePipe();
    if (!board_.pluggedIn()) {
      if (!hostAttached_) ClosePipe();
    } else if (!pipe_.valid()) {
      Listen();
    }
  }

  void Pump() {
    StartConnect();
    PumpRead();
    PumpWrite();
  }

  void StartConnect() {
    while (pipe_.valid() && !hostAttached_ && !connect_.pending) {
      if (::ConnectNamedPipe(pipe_.get(), connect_.Begin())) {
        Attach();
        return;
      }
      switch (::GetLastError()) {
        case ERROR_IO_PENDING:
          connect_.pending = true;
          return;
        case ERROR_PIPE_CONNECTED:
          Attach();
          return;
        case ERROR_NO_DATA:  // a host opened and closed again before we looked
          ::DisconnectNamedPipe(pipe_.get());
          continue;
        default:
          return;  // tried again on the next pass
      }
    }
  }

  void Attach() {
    clock_.Start();
    board_.AdvanceTo(clock_.Now());  // board events at this time come before the host's
    if (!board_.ConnectHost()) {
      ::DisconnectNamedPipe(pipe_.get());  // unplugged at this very moment
      return;
    }
    hostAttached_ = true;
  }

  void PumpRead() {
    while (hostAttached_ && !read_.pending) {
      DWORD n = 0;
      if (::ReadFile(pipe_.get(), inbound_, sizeof(inbound_), &n, read_.Begin())) {
        Received(n, false);
        continue;
      }
      const DWORD error = ::GetLastError();
      if (error == ERROR_IO_PENDING) {
        read_.pending = true;
      } else if (error == ERROR_MORE_DATA) {
        Received(n, true);
      } else {
        DropHost();
      }
    }
  }

  // A message longer than the buffer is cut to it and the rest dropped, as a datagram socket does.
  void Received(DWORD n, bool restFollows) {
    if (!skippingRest_) {
      const int64_t now = clock_.Now();
      board_.AdvanceTo(now);
      board_.HostWrote(inbound_, static_cast<int>(n), now);
    }
    skippingRest_ = restFollows;
  }

  void PumpWrite() {
    while (hostAttached_ && !write_.pending && board_.HasBlock()) {
      const OutboundBlock& block = board_.FrontBlock();
      outbound_ = block.bytes;
      DWORD n = 0;
      if (::WriteFile(pipe_.get(), outbound_.data(), static_cast<DWORD>(block.length), &n, write_.Begin())) {
        board_.PopBlock();
      } else if (::GetLastError() == ERROR_IO_PENDING) {
        write_.pending = true;  // the block leaves the queue when the host has read it
      } else {
        DropHost();
      }
    }
  }

  Outcome Check(Operation& op, DWORD& n, DWORD& error) {
    if (!op.pending) return Outcome::NotFinished;
    if (::GetOverlappedResult(pipe_.get(), &op.record, &n, FALSE)) {
      op.pending = false;
      return Outcome::Done;
    }
    error = ::GetLastError();
    if (error == ERROR_IO_INCOMPLETE) return Outcome::NotFinished;
    op.pending = false;
    return Outcome::Failed;
  }

  void FinishRead() {
    DWORD n = 0, error = 0;
    switch (Check(read_, n, error)) {
      case Outcome::NotFinished:
        return;
      case Outcome::Done:
        Received(n, false);
        return;
      case Outcome::Failed:
        if (error == ERROR_MORE_DATA) {
          Received(n, true);
        } else {
          DropHost();  // closed or failed
        }
        return;
    }
  }

  void FinishWrite() {
    DWORD n = 0, error = 0;
    switch (Check(write_, n, error)) {
      case Outcome::NotFinished:
        return;
      case Outcome::Done:
        board_.PopBlock();
        return;
      case Outcome::Failed:
        DropHost();
        return;
    }
  }

  void FinishConnect() {
    DWORD n = 0, error = 0;
    switch (Check(connect_, n, error)) {
      case Outcome::NotFinished:
        return;
      case Outcome::Done:
        Attach();
        return;
      case Outcome::Failed:
        ::DisconnectNamedPipe(pipe_.get());  // listened again on the next pass
        return;
    }
  }

  bool Wait() {
    HANDLE events[3];
    DWORD count = 0;
    for (const Operation* op : {&read_, &write_, &connect_}) {
      if (op->pending) events[count++] = op->event.get();
    }
    const auto timeout = static_cast<DWORD>(clock_.WaitMs(board_, kWaitCapMs));
    if (count == 0) {
      ::Sleep(timeout);
    } else if (::WaitForMultipleObjects(count, events, FALSE, timeout) == WAIT_FAILED) {
      std::fprintf(stderr, "qvx_boardsim: wait failed (error %lu)\n", ::GetLastError());
      return false;
    }
    board_.AdvanceTo(clock_.Now());
    FinishRead();
    FinishWrite();
    FinishConnect();
    return true;
  }

  void CancelPending() {
    if (!read_.pending && !write_.pending && !connect_.pending) return;
    ::CancelIo(pipe_.get());
    for (Operation* op : {&read_, &write_, &connect_}) {
      DWORD n = 0;
      if (op->pending) ::GetOverlappedResult(pipe_.get(), &op->record, &n, TRUE);
      op->pending = false;
    }
  }

  void DropHost() {
    CancelPending();
    ::DisconnectNamedPipe(pipe_.get());
    Detach();
  }

  void Detach() {
    if (hostAttached_) board_.DisconnectHost();
    hostAttached_ = false;
    skippingRest_ = false;
  }

  // Without a disconnect first, a host that still holds the instance fails its next transfer at once.
  void ClosePipe() {
    if (!pipe_.valid()) return;
    CancelPending();
    Detach();
    pipe_.reset();
  }

  std::string name_;
  BoardModel& board_;
  ScriptClock clock_;
  UniqueHandle pipe_;
  bool hostAttached_ = false;
  bool skippingRest_ = false;
  Operation connect_;
  Operation read_;
  Operation write_;
  uint8_t inbound_[64]{};
  wire::Block outbound_{};
};

std::atomic<bool>* g_stop = nullptr;
HANDLE g_served = nullptr;  // set when ServeBoard has returned

BOOL WINAPI OnConsoleControl(DWORD type) {
  if (g_stop != nullptr) g_stop->store(true);
  // For these the process ends as soon as the handler returns: let the server close its pipe first.
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
    if (g_served != nullptr) ::WaitForSingleObject(g_served, kTerminationGraceMs);
  }
  return TRUE;
}

}  // namespace

void StopOnTerminationRequest(std::atomic<bool>& stop) {
  g_stop = &stop;
  g_served = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);  // lives as long as the process
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

int ServeBoard(const std::string& listenPath, BoardModel& board, const std::atomic<bool>& stop) {
  int result = 0;
  {
    PipeServer server(listenPath, board);
    result = server.Run(stop);
  }
  if (g_served != nullptr) ::SetEvent(g_served);
  return result;
}

}  // namespace qvx::sim
