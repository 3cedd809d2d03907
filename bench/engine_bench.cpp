// Cost of one pen report through the engine (decode, touch state machine, map, inject into a null
// sink) on a realistic stroke, and the heap allocations it makes.
#include <benchmark/benchmark.h>

#include "counting_new.h"
#include "engine_harness.h"

static void BM_EngineReport(benchmark::State& state) {
  qvx::bench::EngineHarness engine;
  for (int i = 0; i < 1000; ++i) engine.Step();  // warm up into the steady state
  const uint64_t before = qvx::bench::Allocations();
  for (auto _ : state) engine.Step();
  const uint64_t allocations = qvx::bench::Allocations() - before;
  state.counters["allocs_per_report"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations());
  benchmark::DoNotOptimize(engine.input.sink_);
}
BENCHMARK(BM_EngineReport);

BENCHMARK_MAIN();
