#include "shell/linux/printing_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/logging_shell.h"
#include "app/worker_runner.h"
#include "platform/linux/device_arrival_watch.h"
#include "platform/linux/unique_fd.h"
#include "platform/thread_priority.h"
#include "shell/linux/command_inbox.h"

namespace qvx {
namespace {

constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;
// Without an event descriptor the loop looks for paints and signals this often.
constexpr uint32_t kFallbackLoopMs = 10;

// The UI thread sleeps until its next timer, a paint posted from the worker's thread (an eventfd)
// or a signal. The exit and reload signals stay blocked outside the wait and are let in only by
// ppoll, atomically, so one that comes after the loop's last look at the flags still ends the wait
// at once instead of waiting for the next timer.
class LoopWait {
 public:
  // Threads started later (the worker) inherit the block, so the signals reach this thread only.
  LoopWait() : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), waitMask_(SignalBridge::BlockForWait()) {}

  // Any thread; async-signal-safe.
  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(event_.get(), &one, sizeof(one));  // full: a wake-up is pending
  }

  // `watchFd` (the device path's watch, or -1) and `commandFd` (the command channel, or -1) also end
  // the wait when they become readable.
  void Wait(uint32_t timeoutMs, int watchFd, int commandFd) {
    if (!event_.valid()) timeoutMs = std::min(timeoutMs, kFallbackLoopMs);
    // A descriptor of -1 is skipped by ppoll.
    pollfd p[3] = {{event_.get(), POLLIN, 0}, {watchFd, POLLIN, 0}, {commandFd, POLLIN, 0}};
    timespec limit{static_cast<time_t>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000000L};
    ::ppoll(p, 3, timeoutMs == LoopLoggingShell::kNothingDue ? nullptr : &limit, &waitMask_);
    if ((p[0].revents & POLLIN) != 0) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(event_.get(), &count, sizeof(count));
    }
  }

 private:
  UniqueFd event_;
  sigset_t waitMask_;
};

// The printing shell, which also sees the board's device path created.
class WatchingLoggingShell final : public LoopLoggingShell {
 public:
  using LoopLoggingShell::LoopLoggingShell;
  void WatchDevicePath(const std::string& path) override { watch_.Watch(path); }
  // [UI] Passes an arrival the watch has seen on to the core.
  void DeliverArrivals(ServerCore& core) {
    if (watch_.TakeArrivals()) core.OnDeviceArrival();
  }
  int watchFd() const { return watch_.fd(); }

 private:
  DeviceArrivalWatch watch_;
};

}  // namespace

int RunPrintingServer(const ServerParts& parts, EffectLog& log, SignalBridge& signalBridge) {
  LoopWait loopWait;
  WatchingLoggingShell shell(log, parts.clock, false);
  shell.WakeWith([&loopWait] { loopWait.Wake(); });
  LoggingDesktop desktop(log, kScreenWidth, kScreenHeight);
  LoggingAutoRun autoRun(log, false, false);
  ThreadWorkerRunner runner(RaiseCurrentThreadPriority);
  ServerCore core(ComposeServerPorts(parts, shell, desktop, autoRun, runner, &shell));
  CommandInbox commands;

  core.OnInitDialog();
  shell.PostFirstPaint();  // the dialog's first paint hides it
  while (!shell.ended()) {
    signalBridge.DeliverFlags(core);
    shell.RunDue(core);
    if (!shell.ended()) shell.DeliverArrivals(core);
    if (!shell.ended()) commands.Deliver(core);
    if (!shell.ended()) loopWait.Wait(shell.MsUntilDue(), shell.watchFd(), commands.fd());
  }
  return 0;
}

}  // namespace qvx
