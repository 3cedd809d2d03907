#!/bin/sh
# A fuzzing campaign outside CI: builds the fuzz preset, runs every target (or the ones named) for
# HOURS (shared out between them), then merges what each found into its corpus in the repository,
# minimised, so that the test command replays it on every run (scripts/test-all.sh starts each fuzzer
# on its corpus). Prints each target's executions, coverage and corpus sizes. A fault stops the
# campaign with the input that caused it in the target's folder under build/fuzz/campaign.
# usage: scripts/fuzz-campaign.sh HOURS [TARGET...]
#   QVX_FUZZ_JOBS  workers a target (default: every core)
#   QVX_FUZZ_RUNS  executions a target: each stops once it has run that many inputs, or when its share
#                  of HOURS is over, whichever comes first (default: no goal, the whole share)
#   QVX_FUZZ_FLAGS further libFuzzer flags, e.g. -ignore_crashes=1 to go on past a fault already known
set -eu
cd "$(dirname "$0")/.."
hours=${1:?usage: scripts/fuzz-campaign.sh HOURS [TARGET...]}
shift
scripts/install-deps.sh all
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc 2>/dev/null || echo 2)"
if [ $# -gt 0 ]; then
  targets=$(for t in "$@"; do echo "build/fuzz/tests/fuzz/$t"; done)
else
  targets=$(ls build/fuzz/tests/fuzz/fuzz_* | grep -v '\.')
fi
count=$(echo "$targets" | wc -l)
seconds=$(awk -v h="$hours" -v n="$count" 'BEGIN { printf "%d", h * 3600 / n }')
jobs=${QVX_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
runs=${QVX_FUZZ_RUNS:--1}
flags=${QVX_FUZZ_FLAGS:-}
for program in $targets; do
  target=$(basename "$program")
  work="build/fuzz/campaign/$target"
  corpus="tests/fuzz/seeds/$target"
  mkdir -p "$work/found" "$corpus"
  echo "=== $target: at most $seconds s, goal $runs executions, on $jobs workers ==="
  "$program" -fork="$jobs" -max_total_time="$seconds" -runs="$runs" -max_len=4096 -print_final_stats=1 $flags \
    -artifact_prefix="$work/" "$work/found" "$corpus" >"$work/log" 2>&1 || { tail -n 30 "$work/log"; exit 1; }
  # The parent's last status line: executions, coverage, features, corpus, rate.
  grep -E '^#[0-9]+: cov:' "$work/log" | tail -n 1
  before=$(( $(ls "$corpus" | wc -l) + $(ls "$work/found" | wc -l) ))
  # The corpus kept is the smallest set of inputs that covers what all of them cover.
  rm -rf "$work/merged"
  mkdir -p "$work/merged"
  "$program" -merge=1 -max_len=4096 "$work/merged" "$corpus" "$work/found" >"$work/merge.log" 2>&1
  grep -E 'MERGE-OUTER: [0-9]+ new files' "$work/merge.log" | tail -n 1
  # Seeds written by hand keep their names; the inputs the fuzzer found are named by their hash.
  find "$corpus" -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}' -delete
  cp "$work/merged"/* "$corpus"/ 2>/dev/null || true
  echo "$target: $before inputs before the merge (corpus and found), $(ls "$corpus" | wc -l) kept"
done
