#!/bin/sh
# The Linux server's start-up: the time from the process's start (just before its exec) to the first
# report the worker reads, against the sleeps the start-up sequence prescribes. The simulator sends
# a touch at (5, 5) every 5 ms from the moment the server first opens the device, so a report is
# always waiting when the worker first reads; being within 10 units of the worker's start position,
# that first report injects the left press at once, which the server prints on standard output
# (line-buffered) as "T mouse 8003 ...", T in ms since its main started. Each line is stamped as it
# arrives, so nothing in the server changes for the measurement.
# The prescribed sleeps, 700 ms: the dialog's initialisation sleeps 200 ms before it first opens the
# device and 200 ms after it starts the reconnect timer; the connection then finds the device open,
# closes it and sleeps 100 ms before it reopens it; the worker, once started, sleeps 200 ms before its
# first read. The three command exchanges wait only for the board's replies (1 ms each here).
# Target: at most those 700 ms plus 50 ms. Builds the native preset's server and simulator unless
# QVX_SERVER and QVX_BOARDSIM name them.
# usage: bench/startup_bench.sh [RUNS]   (default 10)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-10}
. bench/bench_start.sh
bench_start startup
prescribed_ms=700
echo "hold 5 5 20000 every 5" >"$dir/touch.board"
printf '[QVX_Server]\nDevicePath=%s\n' "$dir/board.sock" >"$dir/settings.ini"
: >"$dir/results"

run=0
while [ "$run" -lt "$runs" ]; do
  run=$((run + 1))
  rm -rf "$dir/board.sock" "$dir/home" "$dir/runtime" "$dir/t0" "$dir/t1" "$dir/out"
  mkdir -p "$dir/home/Documents" "$dir/runtime"
  chmod 700 "$dir/runtime"
  "$boardsim" --listen "$dir/board.sock" "$dir/touch.board" &
  sim=$!
  while [ ! -S "$dir/board.sock" ]; do sleep 0.05; done
  # The shell writes the start time, then becomes the server (same process); the reader stamps the
  # first press and drains the rest.
  (
    HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" DISPLAY= WAYLAND_DISPLAY= \
      sh -c 'echo $$ >"$1/pid"; date +%s%N >"$1/t0"; exec "$2" --settings "$1/settings.ini"' sh "$dir" "$server" 2>/dev/null |
      while IFS= read -r line; do
        case $line in
          *" mouse 8003 "*) date +%s%N >"$dir/t1"; echo "$line" >>"$dir/out"; cat >/dev/null; break ;;
          *) echo "$line" >>"$dir/out" ;;
        esac
      done
  ) &
  reader=$!
  tries=0
  while [ ! -s "$dir/t1" ] && [ "$tries" -lt 100 ]; do sleep 0.1; tries=$((tries + 1)); done
  srv=$(cat "$dir/pid")
  kill -TERM "$srv" 2>/dev/null || true
  wait "$reader" || true
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  sim="" srv=""
  if [ ! -s "$dir/t1" ]; then
    echo "run $run: no press within 10 s"
    continue
  fi
  t0=$(cat "$dir/t0") t1=$(cat "$dir/t1")
  awk -v total=$(((t1 - t0) / 1000)) '
    $2 == "state" && $3 == 2 && connected == "" { connected = $1 }
    $2 == "mouse" { press = $1 }
    END { printf "%.1f %.1f %d %d\n", total / 1000, total / 1000 - press, connected, press - connected }' \
    "$dir/out" >>"$dir/results"
done

sort -n "$dir/results" | awk -v runs="$runs" -v prescribed="$prescribed_ms" '
  { total[NR] = $1; premain[NR] = $2; connect[NR] = $3; first[NR] = $4 }
  END {
    if (NR == 0) { print "no run gave a press"; exit 1 }
    m = int((NR + 1) / 2)
    printf "start-up, %d runs: process start to the first report read (the left press it injects)\n", NR
    printf "  %-46s %7.1f ms (min %.1f, max %.1f)\n", "median", total[m], total[1], total[NR]
    printf "  %-46s %7d ms\n", "prescribed sleeps", prescribed
    printf "  %-46s %7.1f ms (target: at most 50)\n", "median over the prescribed sleeps", total[m] - prescribed
    printf "  of the median run: exec to main %.1f ms, main to connected %d ms, connected to the first report %d ms\n",
      premain[m], connect[m], first[m]
  }'
