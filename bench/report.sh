#!/bin/sh
# The performance figures in one table: the engine's cost per report against the floor of reading
# a block and injecting an event, measured in the same run, then the end-to-end latency from a
# board's write to the injection beside the bare wake-up of a blocked poll (REPORTS at 200 Hz).
# Builds the native preset's benchmarks.
# usage: bench/report.sh [MIN_TIME_S [REPORTS]]
set -eu
cd "$(dirname "$0")/.."
min_time=${1:-1}
reports=${2:-4000}
cmake --preset native >/dev/null
cmake --build --preset native --target qvx_engine_bench qvx_latency_bench >/dev/null
csv=$(build/native/bench/qvx_engine_bench --benchmark_min_time="$min_time" --benchmark_format=csv 2>/dev/null)
echo "$csv" | awk -F, '
  /^"BM_EngineReport"/ { engine = $3 }
  /^"BM_FloorReadAndInject"/ { floor = $3 }
  END {
    printf "%-44s %12s\n", "figure", "value"
    printf "%-44s %9.1f ns\n", "engine, per report (decode to injection)", engine
    printf "%-44s %9.1f ns\n", "floor: a block read with a time-out + inject", floor
    printf "%-44s %10.1f %%  (target: at most 5 %%)\n", "engine against the floor", 100 * engine / floor
  }'
build/native/bench/qvx_engine_bench --benchmark_filter=BM_EngineReport --benchmark_min_time=0.1 2>/dev/null |
  awk '/allocs_per_report/ { for (i = 1; i <= NF; ++i) if ($i ~ /^allocs_per_report=/) { split($i, a, "="); printf "%-44s %12s\n", "heap allocations per report", a[2] } }'
echo
build/native/bench/qvx_latency_bench --reports "$reports" --rate 200
