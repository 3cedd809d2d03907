#!/bin/sh
# The board plugged in again: the time from the simulator's start on the device path (the board's
# socket created, as udev creates the board's node) to the first report the server's worker reads,
# over REPLUGS replugs of one running server. The simulator sends a touch at (5, 5) every 5 ms from
# the moment a host opens it, so that first report injects the left press at once, which the server
# prints (line-buffered) as "T mouse 8003 ..."; each line is stamped as it arrives. Between replugs
# the simulator is stopped (its socket removed) and the server's worker gives the board up after its
# 2 s without reports.
# The sleeps on this path: the connection sleeps 100 ms after it closes the channel the ended worker
# left open (none when a timer tick has closed it since), 100 ms before a handshake's one retry
# (none here), and the worker 200 ms before its first read: at most 400 ms. Target: at most those
# 400 ms plus 50 ms, at the median and at the worst. Builds the native preset's server and simulator
# unless QVX_SERVER and QVX_BOARDSIM name them.
# usage: bench/replug_bench.sh [REPLUGS]   (default 20)
set -eu
cd "$(dirname "$0")/.."
replugs=${1:-20}
. bench/bench_start.sh
bench_start replug
sleeps_ms=400
echo "hold 5 5 20000 every 5" >"$dir/touch.board"
printf '[QVX_Server]\nDevicePath=%s\n' "$dir/board.sock" >"$dir/settings.ini"
mkdir -p "$dir/home/Documents" "$dir/runtime"
chmod 700 "$dir/runtime"
: >"$dir/results" && : >"$dir/stamped"

# The server, with no board yet; every line it prints, stamped with its arrival.
(
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" DISPLAY= WAYLAND_DISPLAY= \
    sh -c 'echo $$ >"$1/pid"; exec "$2" --settings "$1/settings.ini"' sh "$dir" "$server" 2>/dev/null |
    while IFS= read -r line; do echo "$(date +%s%N) $line" >>"$dir/stamped"; done
) &
reader=$!
while [ ! -s "$dir/pid" ]; do sleep 0.05; done
srv=$(cat "$dir/pid")
sleep 1  # past the start-up, whose attempt finds no board

count() { grep -c " $1\$" "$dir/stamped" || true; }
run=0
while [ "$run" -lt "$replugs" ]; do
  run=$((run + 1))
  presses=$(grep -c ' mouse 8003 ' "$dir/stamped" || true)
  sh -c 'date +%s%N >"$1/t0"; exec "$2" --listen "$1/board.sock" "$1/touch.board"' sh "$dir" "$boardsim" \
    >/dev/null 2>&1 &
  sim=$!
  tries=0
  while [ "$(grep -c ' mouse 8003 ' "$dir/stamped" || true)" -le "$presses" ] && [ "$tries" -lt 100 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
  t0=$(cat "$dir/t0")
  t1=$(grep ' mouse 8003 ' "$dir/stamped" | tail -n 1 | cut -d' ' -f1)
  if [ "$(grep -c ' mouse 8003 ' "$dir/stamped" || true)" -le "$presses" ]; then
    echo "replug $run: no press within 5 s"
  else
    echo $(((t1 - t0) / 1000)) >>"$dir/results"
  fi
  # Unplugged: the worker gives the board up after 2 s.
  ends=$(count 'state 0')
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  sim=""
  tries=0
  while [ "$(count 'state 0')" -le "$ends" ] && [ "$tries" -lt 100 ]; do sleep 0.05; tries=$((tries + 1)); done
done
kill -TERM "$srv" 2>/dev/null || true
wait "$reader" || true
srv=""

sort -n "$dir/results" | awk -v sleeps="$sleeps_ms" '
  { us[NR] = $1 }
  END {
    if (NR == 0) { print "no replug gave a press"; exit 1 }
    m = int((NR + 1) / 2)
    printf "replug, %d replugs: the socket created to the first report read (the left press it injects)\n", NR
    printf "  %-40s %7.1f ms (min %.1f)\n", "median", us[m] / 1000, us[1] / 1000
    printf "  %-40s %7.1f ms\n", "max", us[NR] / 1000
    printf "  %-40s %7d ms\n", "sleeps of the path, at most", sleeps
    printf "  %-40s %7.1f ms, max %.1f ms (target: at most 50)\n", "median and max less the sleeps", us[m] / 1000 - sleeps, us[NR] / 1000 - sleeps
  }'
