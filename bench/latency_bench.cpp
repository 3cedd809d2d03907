// End-to-end latency on Linux: the real server core, worker thread and device layer against a board
// on a seqpacket socket (the simulator's kind of device), from the board's write of a report to the
// injection call it causes, beside the bare wake-up of a thread blocked in a poll on the same kind
// of socket, measured in the same run. Not a CI test: run it by hand or through bench/report.sh.
// usage: qvx_latency_bench [--reports N] [--rate HZ]
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/server_core.h"
#include "app/worker_runner.h"
#include "board/wire_format.h"
#include "engine_harness.h"
#include "platform/profile_storage.h"
#include "platform/thread_priority.h"

namespace qvx::bench {
namespace {

using Clock = std::chrono::steady_clock;

int64_t Nanoseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
}

// Each injection's time, in order.
class TimedInput final : public InputPort {
 public:
  void SendMouse(uint32_t, int32_t, int32_t) override {
    std::lock_guard lock(mutex_);
    times_.push_back(Clock::now());
  }
  void SendKey(uint8_t, uint8_t, uint32_t) override {}
  uint32_t GetDoubleClickTime() override { return 500; }
  void SetDoubleClickTime(uint32_t) override {}
  std::vector<Clock::time_point> Times() {
    std::lock_guard lock(mutex_);
    return times_;
  }

 private:
  std::mutex mutex_;
  std::vector<Clock::time_point> times_;
};

wire::Block Report(uint16_t x) {
  wire::ReportFields f;
  f.status = wire::kStatusTouch;
  f.weightBytes = {100, 100, 100, 100};
  f.x1 = f.x2 = x;
  f.y1Wire = f.y2Wire = static_cast<uint16_t>(1000 + 4096);
  f.keys = {0xBA, 0xBA, 0xBA, 0xBA};
  return wire::BuildReport(f);
}

// Where the drag's report `i` lies: back and forth over 2000 units in steps of 2, so that every report
// moves the pointer and none jumps far enough to be dropped (report i must cause injection i - 1).
uint16_t DragX(int i) {
  const int k = i % 1998;
  return static_cast<uint16_t>(1000 + 2 * (k < 999 ? k : 1998 - k));
}

// The board: answers the connection's commands, then sends a drag of `count` reports at `rate`,
// noting the time of each write.
void PlayBoard(int listener, int count, int rate, std::vector<Clock::time_point>& writes, std::atomic<bool>& done) {
  // The dialog opens the device once at start and again for the connection: the host that answers
  // all three commands is the one that stays.
  int host = -1;
  for (int answered = 0; answered < 3;) {
    if (host < 0) {
      host = ::accept(listener, nullptr, nullptr);
      if (host < 0) return;
      answered = 0;
    }
    wire::Block buffer{};
    const ssize_t n = ::read(host, buffer.data(), buffer.size());
    if (n <= 0) {
      ::close(host);
      host = -1;
      continue;
    }
    const auto command = wire::ParseCommand(buffer.data(), static_cast<int>(n));
    if (!command) continue;
    const std::array<uint8_t, 4> extent{0x10, 0x00, 0x10, 0x00};
    const wire::Block reply = wire::BuildReply(*command, *command == wire::BoardCommand::Extent ? extent
                                                                                               : std::array<uint8_t, 4>{},
                                               {0xBA, 0xBA, 0xBA, 0xBA});
    if (::write(host, reply.data(), reply.size()) < 0) return;
    ++answered;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the worker's start
  const auto period = std::chrono::nanoseconds(1'000'000'000 / rate);
  auto next = Clock::now();
  for (int i = 0; i < count; ++i) {
    next += period;
    std::this_thread::sleep_until(next);
    const wire::Block report = Report(DragX(i));
    writes.push_back(Clock::now());
    // A host that has gone (the worker gave up) ends the drag; it must not end the process.
    if (::send(host, report.data(), report.size(), MSG_NOSIGNAL) < 0) break;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  done = true;
  ::close(host);
}

// The bare wake-up: a thread blocked in a poll on a seqpacket socket, woken by a write.
std::vector<int64_t> BareWakeUps(int count, int rate) {
  int fds[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) return {};
  std::vector<Clock::time_point> writes(static_cast<size_t>(count)), wakes(static_cast<size_t>(count));
  std::thread reader([&] {
    RaiseCurrentThreadPriority();
    wire::Block buffer{};
    for (int i = 0; i < count; ++i) {
      pollfd p{fds[0], POLLIN, 0};
      ::poll(&p, 1, 1000);
      if (::read(fds[0], buffer.data(), buffer.size()) <= 0) break;
      wakes[static_cast<size_t>(i)] = Clock::now();
    }
  });
  const auto period = std::chrono::nanoseconds(1'000'000'000 / rate);
  auto next = Clock::now();
  const wire::Block report = Report(1000);
  for (int i = 0; i < count; ++i) {
    next += period;
    std::this_thread::sleep_until(next);
    writes[static_cast<size_t>(i)] = Clock::now();
    if (::write(fds[1], report.data(), report.size()) < 0) break;
  }
  reader.join();
  ::close(fds[0]);
  ::close(fds[1]);
  std::vector<int64_t> latencies;
  for (int i = 0; i < count; ++i) latencies.push_back(Nanoseconds(writes[static_cast<size_t>(i)], wakes[static_cast<size_t>(i)]));
  return latencies;
}

struct Quantiles {
  double p50, p99, p999;
};

Quantiles Of(std::vector<int64_t> ns) {
  std::sort(ns.begin(), ns.end());
  const auto at = [&](double q) {
    const size_t i = std::min(ns.size() - 1, static_cast<size_t>(q * static_cast<double>(ns.size())));
    return static_cast<double>(ns[i]) / 1000.0;
  };
  return {at(0.5), at(0.99), at(0.999)};
}

int Run(int count, int rate) {
  std::string dir = (std::filesystem::temp_directory_path() / "qvx-latency-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return 1;
  const std::string socketPath = dir + "/board.sock";
  const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
  if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(listener, 1) != 0) {
    std::fprintf(stderr, "qvx_latency_bench: cannot listen on %s\n", socketPath.c_str());
    return 1;
  }
  { std::ofstream(dir + "/settings.ini") << "[QVX_Server]\nDevicePath=" << socketPath << "\n"; }

  std::vector<Clock::time_point> writes;
  std::atomic<bool> boardDone{false};
  std::thread board([&] { PlayBoard(listener, count, rate, writes, boardDone); });

  TimedInput input;
  std::unique_ptr<SettingsSource> settings = MakeSettingsSourceFromFile(SystemProfileStorage(), dir + "/settings.ini");
  std::unique_ptr<DevicePort> device = MakeSystemDevicePort();
  QuietShell shell;
  QuietDesktop desktop;
  NoAutoRun autoRun;
  QuietProcess process;
  NoProgramFolder folder;
  ThreadWorkerRunner runner(RaiseCurrentThreadPriority);
  LanguagePack language(SystemProfileStorage(), folder, LanguagePlaces{});
  {
    ServerCore core(ServerPorts{SystemClock(), *device, input, *settings, SystemProfileStorage(), NoCalibrationFile(),
                                shell, desktop, folder, autoRun, process, runner, language,
                                ProgramNames{"qvx_server", "", "", ""}, PathRules{'/', 4095}});
    core.OnInitDialog();
    while (!boardDone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    core.OnClose();
  }
  board.join();
  ::close(listener);
  ::unlink(socketPath.c_str());
  std::remove((dir + "/settings.ini").c_str());
  ::rmdir(dir.c_str());

  // Report 0 is the contact's first sample (no injection); report i causes injection i - 1.
  const std::vector<Clock::time_point> injections = input.Times();
  std::vector<int64_t> latencies;
  for (size_t i = 1; i < writes.size() && i - 1 < injections.size(); ++i) {
    latencies.push_back(Nanoseconds(writes[i], injections[i - 1]));
  }
  if (latencies.empty() || latencies.size() + 10 < writes.size()) {
    std::fprintf(stderr, "qvx_latency_bench: %zu of %zu reports injected\n", latencies.size(), writes.size());
    return 1;
  }
  const Quantiles server = Of(latencies);
  const Quantiles bare = Of(BareWakeUps(count, rate));
  std::printf("reports %zu at %d Hz\n", latencies.size(), rate);
  std::printf("write to injection   p50 %7.1f us  p99 %7.1f us  p99.9 %7.1f us\n", server.p50, server.p99, server.p999);
  std::printf("bare poll wake-up    p50 %7.1f us  p99 %7.1f us  p99.9 %7.1f us\n", bare.p50, bare.p99, bare.p999);
  std::printf("p99 against the wake-up's p99: %.2f (target: at most 3; p99 below 100 us)\n", server.p99 / bare.p99);
  return 0;
}

}  // namespace
}  // namespace qvx::bench

int main(int argc, char** argv) {
  int count = 2000, rate = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--reports") count = std::atoi(argv[i + 1]);
    else if (flag == "--rate") rate = std::atoi(argv[i + 1]);
  }
  if (count < 10 || rate < 1 || rate > 10000) {
    std::fprintf(stderr, "usage: qvx_latency_bench [--reports N (at least 10)] [--rate HZ (1 to 10000)]\n");
    return 2;
  }
  return qvx::bench::Run(count, rate);
}
