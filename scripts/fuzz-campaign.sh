#!/bin/sh
# A fuzzing campaign outside CI: builds the fuzz preset, runs every target for HOURS (shared out
# between them), then merges what each found into its corpus in the repository, minimised, so that
# the test command replays it on every run (scripts/test-all.sh starts each fuzzer on its corpus).
# Prints each target's executions and coverage. A fault stops the campaign with the input that
# caused it in the working folder.
# usage: scripts/fuzz-campaign.sh HOURS   (QVX_FUZZ_JOBS workers a target, default: every core)
set -eu
cd "$(dirname "$0")/.."
hours=${1:?usage: scripts/fuzz-campaign.sh HOURS}
scripts/install-deps.sh all
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc 2>/dev/null || echo 2)"
targets=$(ls build/fuzz/tests/fuzz/fuzz_* | grep -v '\.' )
count=$(echo "$targets" | wc -l)
seconds=$(awk -v h="$hours" -v n="$count" 'BEGIN { printf "%d", h * 3600 / n }')
jobs=${QVX_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
for program in $targets; do
  target=$(basename "$program")
  work="build/fuzz/campaign/$target"
  corpus="tests/fuzz/seeds/$target"
  mkdir -p "$work/found" "$corpus"
  echo "=== $target: $seconds s on $jobs workers ==="
  "$program" -fork="$jobs" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    "$work/found" "$corpus" >"$work/log" 2>&1 || { tail -n 30 "$work/log"; exit 1; }
  grep -E 'stat::number_of_executed_units|cov:' "$work/log" | tail -n 2
  # The corpus kept is the smallest set of inputs that covers what all of them cover.
  rm -rf "$work/merged"
  mkdir -p "$work/merged"
  "$program" -merge=1 -max_len=4096 "$work/merged" "$corpus" "$work/found" >"$work/merge.log" 2>&1
  # Seeds written by hand keep their names; the inputs the fuzzer found are named by their hash.
  find "$corpus" -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}' -delete
  cp "$work/merged"/* "$corpus"/ 2>/dev/null || true
  echo "$target: $(ls "$corpus" | wc -l) inputs kept"
done
