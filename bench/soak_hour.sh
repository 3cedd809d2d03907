#!/bin/sh
# A long run of the real Linux server (no display, effects printed) against the simulator at 200
# reports a second of mixed input: taps, double taps, drags, holds long enough for a right click and
# two-contact moves, with no-contact reports in the gaps, generated below from a fixed seed. Checks
# at the end: resident memory (VmRSS) and open descriptors at the start and the end (flat), every
# injected left (and right) down followed by its up, every pointer coordinate within 0..65535, no
# key left down, and the board never lost. Not a CI test: it takes DURATION seconds.
# Builds the native preset's server and simulator unless QVX_SERVER and QVX_BOARDSIM name them.
# usage: bench/soak_hour.sh [DURATION_S]   (default 3600)
set -eu
cd "$(dirname "$0")/.."
duration=${1:-3600}
. bench/bench_start.sh
bench_start soak

# The board: from 1.5 s (after the connection) to the end, one report every 5 ms.
awk -v end_ms=$((duration * 1000 + 5000)) '
  function coord() { return 200 + int(rand() * 3600) }
  function near(v, reach,   w) { w = v + int((2 * rand() - 1) * reach); return w < 100 ? 100 : (w > 3900 ? 3900 : w) }
  function gap(ms,   g) { for (g = 0; g < ms; g += 5) print "wait 5\nidle"; t += ms }
  function lift() { print "wait 5\nrelease\nwait 5\nrelease"; t += 10 }
  BEGIN {
    srand(20261224)
    t = 1500
    print "at " t
    while (t < end_ms) {
      r = rand(); x = coord(); y = coord()
      if (r < 0.35) {                                  # a tap
        printf "hold %d %d 40 every 5\n", x, y; t += 40; lift()
      } else if (r < 0.45) {                           # a double tap
        printf "hold %d %d 40 every 5\n", x, y; t += 40; lift(); gap(60)
        printf "wait 5\nhold %d %d 40 every 5\n", x + 2, y + 2; t += 45; lift()
      } else if (r < 0.80) {                           # a drag, at most 6 units a report on each axis
        ms = 100 + 5 * int(rand() * 120)
        reach = 6 * ms / 5
        printf "stroke %d %d %d %d %d every 5\n", x, y, near(x, reach), near(y, reach), ms; t += ms; lift()
      } else if (r < 0.93) {                           # a hold: a right click when lifted
        ms = 1200 + 5 * int(rand() * 160)
        printf "hold %d %d %d every 5\n", x, y, ms; t += ms; lift()
      } else {                                         # two contacts moving apart or across
        dx = int(rand() * 3) - 1; dy = (dx == 0) ? 1 : 0
        for (i = 0; i < 40; ++i) {
          printf "multi %d %d %d %d\nwait 5\n", 1500 - dx * i * 10, 1500 - dy * i * 10, 2500 + dx * i * 10, 2500 + dy * i * 10
        }
        t += 200; lift()
      }
      gap(5 * int(10 + rand() * 50))
      print "wait 5"; t += 5
    }
  }' >"$dir/soak.board"

"$boardsim" --listen "$dir/board.sock" "$dir/soak.board" &
sim=$!
while [ ! -S "$dir/board.sock" ]; do sleep 0.05; done
printf '[QVX_Server]\nDevicePath=%s\nRightClick=1\n' "$dir/board.sock" >"$dir/settings.ini"
mkdir -p "$dir/home/Documents" "$dir/runtime"
chmod 700 "$dir/runtime"
HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" DISPLAY= WAYLAND_DISPLAY= \
  "$server" --settings "$dir/settings.ini" >"$dir/out" 2>"$dir/err" &
srv=$!

# RSS_KB FDS of the server, now.
resources() {
  printf '%s %s\n' "$(awk '/^VmRSS/ { print $2 }' /proc/"$srv"/status)" "$(ls /proc/"$srv"/fd | wc -l)"
}

sleep 10
start=$(resources)
echo "t 10 s: VmRSS $(echo "$start" | cut -d' ' -f1) kB, $(echo "$start" | cut -d' ' -f2) descriptors"
elapsed=10
while [ "$elapsed" -lt "$duration" ]; do
  step=$((duration - elapsed < 600 ? duration - elapsed : 600))
  sleep "$step"
  elapsed=$((elapsed + step))
  now=$(resources)
  echo "t $elapsed s: VmRSS $(echo "$now" | cut -d' ' -f1) kB, $(echo "$now" | cut -d' ' -f2) descriptors, $(grep -c ' mouse ' "$dir/out") mouse events so far"
done
end=$(resources)
kill -TERM "$srv"
wait "$srv" || true
srv=""

failures=0
rss0=${start% *} fd0=${start#* } rss1=${end% *} fd1=${end#* }
# Flat: the descriptors exactly, the memory within 1 MB (the allocator's own rounding).
if [ "$fd1" -ne "$fd0" ] || [ $((rss1 - rss0)) -gt 1024 ]; then
  echo "FAIL: resources grew: VmRSS $rss0 -> $rss1 kB, descriptors $fd0 -> $fd1"
  failures=$((failures + 1))
else
  echo "resources flat: VmRSS $rss0 -> $rss1 kB, descriptors $fd0 -> $fd1"
fi
awk '
  function hex(s,   i, v) { v = 0; for (i = 1; i <= length(s); ++i) v = v * 16 + index("0123456789ABCDEF", substr(s, i, 1)) - 1; return v }
  function bad(what) { if (++faults <= 10) print "FAIL: line " NR ": " what ": " $0 }
  function bit(v, b) { return int(v / b) % 2 }
  $2 == "mouse" {
    f = hex($3); ++mice
    if ($4 < 0 || $4 > 65535 || $5 < 0 || $5 > 65535) bad("coordinate outside 0..65535")
    if (bit(f, 2)) { if (left) bad("left down while down"); left = 1; ++clicks }
    if (bit(f, 4)) { if (!left) bad("left up without its down"); left = 0 }
    if (bit(f, 8)) { if (right) bad("right down while down"); right = 1; ++rights }
    if (bit(f, 16)) { if (!right) bad("right up without its down"); right = 0 }
  }
  $2 == "key" {
    ++keys
    if (bit(hex($5), 2)) { if (!(($3) in down)) bad("key up without its down"); delete down[$3] }
    else { if (($3) in down) bad("key down while down"); down[$3] = 1 }
  }
  # A disconnection followed by a reconnection is a lost board; the last one is the exit.
  $2 == "tray" && $3 == 1 { if (gone) ++lost; gone = 0; connected = 1 }
  $2 == "tray" && $3 == 0 && connected { gone = 1 }
  END {
    if (left) bad("the left button left down")
    if (right) bad("the right button left down")
    for (k in down) bad("key " k " left down")
    if (lost + 0 > 0) bad("the board was lost " lost " times")
    printf "%d mouse events: %d left presses, %d right presses; %d key events\n", mice, clicks, rights, keys
    exit (faults > 0 ? 1 : 0)
  }' "$dir/out" || failures=$((failures + 1))
[ "$failures" -eq 0 ] && echo "soak of $duration s: all checks hold"
exit "$failures"
