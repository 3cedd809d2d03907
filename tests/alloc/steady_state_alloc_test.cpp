// The pen engine allocates nothing per report once it runs: a counting operator new watches a
// long stroke pass through the whole engine.
#include <gtest/gtest.h>

#include "counting_new.h"
#include "engine_harness.h"

TEST(SteadyState, ReportsAllocateNothing) {
  qvx::bench::EngineHarness engine;
  for (int i = 0; i < 1000; ++i) engine.Step();
  const uint64_t before = qvx::bench::Allocations();
  for (int i = 0; i < 20000; ++i) engine.Step();
  EXPECT_EQ(qvx::bench::Allocations() - before, 0u);
  EXPECT_NE(engine.input.sink_, 0);  // the stroke really reached the injector
}
