#!/bin/sh
# The performance figures in one table: the engine's cost per report against the floor of reading
# a block and injecting an event, measured in the same run, then the end-to-end latency from a
# board's write to the injection beside the bare wake-up of a blocked poll (REPORTS at 200 Hz), then
# the idle server's wake-ups and CPU time (IDLE_S seconds with no board and as long with a silent
# one) and the start-up time to the first report read (5 runs). The hour-long soak is separate
# (bench/soak_hour.sh). Builds the native preset's benchmarks, server and simulator.
# usage: bench/report.sh [MIN_TIME_S [REPORTS [IDLE_S]]]
set -eu
cd "$(dirname "$0")/.."
min_time=${1:-1}
reports=${2:-4000}
idle_seconds=${3:-20}
cmake --preset native >/dev/null
cmake --build --preset native --target qvx_engine_bench qvx_latency_bench qvx_server qvx_boardsim >/dev/null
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
echo
QVX_SERVER=build/native/server/qvx_server QVX_BOARDSIM=build/native/tools/boardsim/qvx_boardsim \
  bench/idle_bench.sh "$idle_seconds"
echo
QVX_SERVER=build/native/server/qvx_server QVX_BOARDSIM=build/native/tools/boardsim/qvx_boardsim \
  bench/startup_bench.sh 5
