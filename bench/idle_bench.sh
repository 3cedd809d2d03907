#!/bin/sh
# What the Linux server costs when nothing happens: the real qvx_server, first without a display
# (the printing shell), then as the desktop program (the Qt shell in a tray host on an X server of
# its own, injecting through XTest; skipped where Xvfb or trayer is missing), each first with no
# board (its device path names a socket that does not exist), then connected to a simulator whose
# board never sends a report. For each, over SECONDS (after a settling second), the wake-ups a
# second (voluntary + involuntary context switches summed over all of the process's threads, from
# /proc/PID/task/*/status) and the CPU time per minute (utime + stime of /proc/PID/stat) with its
# share of one core. Threads come and go (a silent board's worker ends after 2 s and a new one starts
# at the next reconnect), so the threads are sampled every 0.2 s and each one's last count is kept:
# a thread that ended loses at most its last 0.2 s. "UI only" is the main thread's share, the loop
# of the printing shell or Qt's event loop; the rest is the worker's (while a board is connected) and,
# in the desktop program, the toolkit's own threads. The CPU time counts
# in ticks of 1/CLK_TCK s (10 ms), so a short run reads 0; 60 s resolve 0.017 % of one core.
# Builds the native preset's server and simulator unless QVX_SERVER and QVX_BOARDSIM name them.
# usage: bench/idle_bench.sh [SECONDS]   (default 60)
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
. bench/bench_start.sh
bench_start idle
hz=$(getconf CLK_TCK)

# One line per live thread: sample number, thread id, voluntary and involuntary switches.
sample_threads() {
  awk -v n="$1" '
    FNR == 1 { if (tid != "") print n, tid, v, iv; split(FILENAME, p, "/"); tid = p[5]; v = iv = 0 }
    /^voluntary_ctxt_switches/ { v = $2 }
    /^nonvoluntary_ctxt_switches/ { iv = $2 }
    END { if (tid != "") print n, tid, v, iv }' /proc/"$2"/task/*/status 2>/dev/null || true
}

# utime + stime of the whole process, in clock ticks.
cpu_ticks() {
  sed 's/^.*) //' /proc/"$1"/stat | awk '{ print $12 + $13 }'
}

# MEASURE LABEL DEVICE_PATH [DISPLAY]: starts the server on DEVICE_PATH (on DISPLAY, else with none)
# and prints its line of the table.
measure() {
  label=$1 on=${3:-}
  printf '[QVX_Server]\nDevicePath=%s\n' "$2" >"$dir/settings.ini"
  rm -rf "$dir/home" "$dir/runtime"
  mkdir -p "$dir/home/Documents/Velmora Files" "$dir/runtime"
  chmod 700 "$dir/runtime"
  # A calibration made for the screen: no start-up box waits for an answer.
  printf '[CheckPointData]\r\nScreenX=1024\r\nScreenY=768\r\nNPos=1\r\n' >"$dir/home/Documents/Velmora Files/qvx.cfg"
  if [ -n "$on" ]; then
    HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" DISPLAY="$on" \
      WAYLAND_DISPLAY= DBUS_SESSION_BUS_ADDRESS= QT_QPA_PLATFORM=xcb \
      "$server" --input xtest --settings "$dir/settings.ini" >"$dir/out" 2>"$dir/err" &
  else
    HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" DISPLAY= WAYLAND_DISPLAY= \
      "$server" --settings "$dir/settings.ini" >"$dir/out" 2>"$dir/err" &
  fi
  srv=$!
  sleep 2
  : >"$dir/samples"
  cpu0=$(cpu_ticks "$srv")
  t0=$(date +%s%N)
  n=0
  end=$((t0 + seconds * 1000000000))
  while :; do
    sample_threads "$n" "$srv" >>"$dir/samples"
    [ "$(date +%s%N)" -lt "$end" ] || break
    n=$((n + 1))
    sleep 0.2
  done
  t1=$(date +%s%N)
  cpu1=$(cpu_ticks "$srv")
  kill -TERM "$srv"
  wait "$srv" || true
  pid=$srv srv=""
  awk -v label="$label" -v ns=$((t1 - t0)) -v ticks=$((cpu1 - cpu0)) -v hz="$hz" -v ui="$pid" '
    { if (!($2 in first)) { first[$2] = ($1 == 0) ? $3 + $4 : 0 }; last[$2] = $3 + $4 }
    END {
      for (t in last) { wakes += last[t] - first[t]; threads++ }
      s = ns / 1e9
      cpu_ms = 1000 * ticks / hz
      printf "%-30s %8.1f %8.1f %11.1f %10.3f %%  %d s, %d threads seen\n", label, wakes / s,
        (last[ui] - first[ui]) / s, cpu_ms * 60 / s, 100 * cpu_ms / 1000 / s, s + 0.5, threads
    }' "$dir/samples"
}

printf '%-30s %8s %8s %11s %12s\n' "idle server (headless)" "wakes/s" "UI only" "CPU ms/min" "of one core"
measure "no board (no such socket)" "$dir/no-such-board.sock"
: >"$dir/silent.board"  # answers the connection's commands, sends no report
"$boardsim" --listen "$dir/board.sock" "$dir/silent.board" &
sim=$!
while [ ! -S "$dir/board.sock" ]; do sleep 0.05; done
measure "silent board (simulator)" "$dir/board.sock"

# The desktop program: an X server and a tray host of the bench's own, no D-Bus session (Qt docks an
# XEmbed icon), nothing else on the display.
if command -v Xvfb >/dev/null 2>&1 && command -v trayer >/dev/null 2>&1; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
  xvfb=$!
  while [ ! -s "$dir/display" ]; do sleep 0.05; done
  x=:$(cat "$dir/display")
  DISPLAY=$x trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 32 \
    --transparent false </dev/null >/dev/null 2>&1 &
  tray=$!
  trap 'kill $srv $sim $tray $xvfb 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$dir"' EXIT
  sleep 1
  printf '%-30s %8s %8s %11s %12s\n' "idle server (Qt, tray host)" "wakes/s" "UI only" "CPU ms/min" "of one core"
  measure "no board (no such socket)" "$dir/no-such-board.sock" "$x"
  measure "silent board (simulator)" "$dir/board.sock" "$x"
else
  echo "the desktop program: not measured (Xvfb or trayer is missing)"
fi
echo "targets: at most 10 wake-ups a second, below 0.1 % of one core"
