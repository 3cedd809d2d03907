// Cost of one pen report through the engine (decode, touch state machine, map, inject into a null
// sink) on a realistic stroke, and the heap allocations it makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine_harness.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

static void BM_EngineReport(benchmark::State& state) {
  qvx::bench::EngineHarness engine;
  for (int i = 0; i < 1000; ++i) engine.Step();  // warm up into the steady state
  const uint64_t before = g_allocations.load();
  for (auto _ : state) engine.Step();
  const uint64_t allocations = g_allocations.load() - before;
  state.counters["allocs_per_report"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations());
  benchmark::DoNotOptimize(engine.input.sink_);
}
BENCHMARK(BM_EngineReport);

BENCHMARK_MAIN();
