// The pen engine allocates nothing per report once it runs: a counting operator new watches a
// long stroke pass through the whole engine.
#include <gtest/gtest.h>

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

TEST(SteadyState, ReportsAllocateNothing) {
  qvx::bench::EngineHarness engine;
  for (int i = 0; i < 1000; ++i) engine.Step();
  const uint64_t before = g_allocations.load();
  for (int i = 0; i < 20000; ++i) engine.Step();
  EXPECT_EQ(g_allocations.load() - before, 0u);
  EXPECT_NE(engine.input.sink_, 0);  // the stroke really reached the injector
}
