// The floor the engine's cost is weighed against: what any driver of the board pays per report
// without the engine, one read of a 32-byte block with a time-out (a poll, then the read) from a
// SOCK_SEQPACKET socket, as the device layer reads the simulator, and one injection call into a
// null sink. The engine should add at most 5 % to it.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>

#include "board/wire_format.h"
#include "engine_harness.h"

static void BM_FloorReadAndInject(benchmark::State& state) {
  int fds[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) {
    state.SkipWithError("no socketpair");
    return;
  }
  const std::array<uint8_t, qvx::wire::kReportSize> report{0x88, 0xB6};
  std::array<uint8_t, qvx::wire::kReportSize> buffer{};
  qvx::bench::NullInput input;
  // The board's side writes outside the timing, as the simulator would in its own process, a batch
  // at a time so that pausing the clock costs little per report.
  constexpr int kBatch = 64;
  int queued = 0;
  for (auto _ : state) {
    if (queued == 0) {
      state.PauseTiming();
      for (; queued < kBatch; ++queued) {
        if (::write(fds[1], report.data(), report.size()) != static_cast<ssize_t>(report.size())) break;
      }
      state.ResumeTiming();
      if (queued == 0) {
        state.SkipWithError("write failed");
        break;
      }
    }
    --queued;
    // A read with a time-out, as the device layer makes it: wait for the block, then take it.
    pollfd ready{fds[0], POLLIN, 0};
    ::poll(&ready, 1, 100);
    const ssize_t n = ::read(fds[0], buffer.data(), buffer.size());
    input.SendMouse(0x8001, static_cast<int32_t>(n), buffer[1]);
  }
  benchmark::DoNotOptimize(input.sink_);
  ::close(fds[0]);
  ::close(fds[1]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloorReadAndInject);
