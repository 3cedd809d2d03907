#!/bin/sh
# The server's input on a wlroots compositor end to end: a headless sway of the test's own with no
# /dev/uinput to open, so the server must choose the wlr sink by itself (its virtual pointer and
# keyboard). qvx_boardsim plays a tap, a drag, a still pen and a two-finger swipe; a Wayland client of
# the test's own, full screen and so the only window and the keyboard's focus, logs what arrives.
# Everything but the test runs as the Wayland user (tests/support/wayland.sh); a screenshot of the
# end is kept in ARTIFACTS.
# usage: wayland_input_e2e.sh SERVER BOARDSIM LOGGER ARTIFACTS
# Exits 77 (skipped) when sway, setpriv or grim is missing.
set -eu
server=$1 boardsim=$2 logger=$3 artifacts=$4
. "$(dirname "$0")/../support/desktop.sh"
. "$(dirname "$0")/../support/wayland.sh"
require_tools sway setpriv grim convert
require_qt_wayland
mkdir -p "$artifacts"
make_temp_dir
dir=$temp_dir
fail() { echo "FAILED: $*"; echo "--- server stderr"; cat "$dir/err" 2>/dev/null || true; echo "--- logger";
  cat "$dir/log" 2>/dev/null || true; echo "--- sway"; tail -n 20 "$dir/sway.log" 2>/dev/null || true
  echo "--- after $(( $(now_ms) - ${t0:-0} )) ms"; exit 1; }
logged() { grep -q "^$1\$" "$dir/log" 2>/dev/null; }
# The number of pixels of COLOUR (fuzz 10%) in the region WxH+X+Y of the screenshot FILE.
count() { convert "$1" -crop "$2" +repage -fuzz 10% -fill black +opaque "$3" -fill white -opaque "$3" \
  -format '%[fx:int(mean*w*h+0.5)]' info:; }
# The time (ms) the logger printed LINE first.
logged_at() { awk -v line="$1" 'substr($0, index($0, " ") + 1) == line { print $1; exit }' "$dir/log.ts"; }

start_sway 1024x768 "$dir/sway.log" || fail "sway did not start"
wl_reachable server boardsim logger || fail "the programs cannot be copied out"

# --- the witness, full screen over the output: its pixels are the output's
wl_folder "$dir/shots"
{ wl_start logger "$logger" "QVX input witness" 2>"$dir/logger.err"; wait; } | while IFS= read -r line; do
  echo "$line" >>"$dir/log"; echo "$(now_ms) $line" >>"$dir/log.ts"; done &
# Started in the pipe's subshell: ended from here.
wait_for 5 test -s "$wl_pids/logger" || fail "the logger did not start"
end_at_exit "$(wl_pid logger)"
poll 5000 'logged ready' || fail "the logger did not start: $(cat "$dir/logger.err")"

# --- the board (the gestures of the X11 desktop test), kept alive with release reports every 400 ms.
# Its clock starts with the simulator; the server's first connection comes about 3.2 s after its
# start, so the first gesture waits until 5 s.
{
  echo "extent 4096 4096"
  t=0
  board_action 5000 5400 "touch 1024 1024" "touch 1025 1024" "release" "release"
  board_action 6000 7600 "touch 1024 2048" "touch 1025 2048" "stroke 1025 2048 3072 2048 1200 every 5" "release" "release"
  board_action 8000 10800 "touch 2048 3072" "touch 2049 3072" "hold 2049 3072 2500 every 20" "release" "release"
  board_action 12000 12400 "multi 3000 3000 3020 3000" "multi 3000 3000 3020 3000" "multi 2990 3000 3010 3000" \
    "multi 2975 3000 2995 3000" "multi 2960 3000 2980 3000" "release"
  board_action 13000 30000 "idle"
} >"$dir/board"
cp "$dir/board" "$artifacts/wayland_input_board.txt"
# The server opens the socket as the Wayland user: the simulator runs as that user too.
wl_folder "$dir/sim"
wl_start boardsim "$boardsim" --listen "$dir/sim/board.sock" "$dir/board" >"$dir/sim.out" 2>&1
poll 5000 '[ -S "$dir/sim/board.sock" ]' || fail "the simulator did not start"

# --- the server: the Wayland user's own folders (settings, Documents for the calibration, the lock
# in the runtime folder), no DISPLAY, the default input choice, its windows on Qt's wayland platform
# with the hold indicator on the layer shell.
wl_folder "$dir/conf"
printf '[QVX_Server]\nRightClick=1\nDevicePath=%s\n' "$dir/sim/board.sock" >"$dir/conf/settings.ini"
chown "$wl_uid:$wl_uid" "$dir/conf/settings.ini"
wl_folder "$wl_home/Documents"
wl_folder "$wl_home/Documents/Velmora Files"
# A calibration of the map the board has uncalibrated, so that no start-up box asks for one.
printf '[CheckPointData]\nLenX=4096\nLenY=4096\nScreenX=1024\nScreenY=768\nOffsetX=0\nOffsetY=0\nPX=159997.558594\nPY=159997.558594\nNPos=1\nLeftX=0\nRightX=4096\nTop=0\nBottom=4096\n' \
  >"$wl_home/Documents/Velmora Files/qvx.cfg"
chown "$wl_uid:$wl_uid" "$wl_home/Documents/Velmora Files/qvx.cfg"
# Asked for by name where no compositor answers, wlr is refused with its reason and status 1.
status=0
as_wl_user env WAYLAND_DISPLAY=wayland-9 "$server" --input wlr \
  --settings "$dir/conf/settings.ini" >/dev/null 2>"$dir/err.wlr" || status=$?
[ "$status" -eq 1 ] && grep -q "^qvx_server: wlr: no Wayland compositor answers\$" "$dir/err.wlr" ||
  fail "--input wlr without a compositor: status $status, $(cat "$dir/err.wlr")"
# A compositor named but gone: the server runs on with its printing shell, as with no display.
wl_start stale env WAYLAND_DISPLAY=wayland-9 "$server" --input log --settings "$dir/conf/settings.ini" \
  >/dev/null 2>"$dir/err.stale"
stale_job=$!
poll 5000 'grep -q "^qvx_server: the Wayland display wayland-9 does not answer\$" "$dir/err.stale"' ||
  fail "a compositor gone: $(cat "$dir/err.stale")"
sleep 0.3
kill -TERM "$(wl_pid stale)"
status=0; wait "$stale_job" || status=$?
[ "$status" -eq 0 ] || fail "a compositor gone: the server's exit status $status, $(cat "$dir/err.stale")"
t0=$(now_ms)
wl_start server "$server" --verbose --settings "$dir/conf/settings.ini" >"$dir/out" 2>"$dir/err"
job=$! srv=$(wl_pid server)
poll 5000 'grep -q "qvx_server: input: " "$dir/err"' || fail "the server named no input"
grep -q "^qvx_server: input: wlr (wayland-1)\$" "$dir/err" || fail "the server did not choose wlr"
grep -q "^qvx_server: uinput: " "$dir/err" || fail "the server did not say why uinput was passed over"

# A tap clicks at the right pixel (board 1024 of 4096 -> 256 of 1024 px; 191 of 768, as the engine maps Y).
poll 10000 'logged "release 1 256 191"' || fail "tap"
logged "press 1 256 191" || fail "tap press"
# A drag moves the pointer with the button down, to the stroke's end (767, 383).
poll 5000 'logged "release 1 767 383"' || fail "drag release"
grep -q '^motion 5[0-9][0-9] 383$' "$dir/log" || fail "drag motion"
# A still pen: the hold indicator at the pen (24 left of it, 40 above), on the overlay over the
# witness, then the right click at the pen's place (512, 575), which the indicator does not catch.
poll 5000 'logged "press 1 512 575"' || fail "the still pen's press"
indicator_shown() { wl_shot "$dir/shots/input_hold.png" &&
  [ "$(count "$dir/shots/input_hold.png" 64x64+488+535 'rgb(72,88,140)')" -gt 100 ]; }
poll 2500 indicator_shown || fail "no hold indicator at the pen"
cp "$dir/shots/input_hold.png" "$artifacts/wayland_input_hold.png"
poll 5000 'logged "release 3 512 575"' || fail "right click"
logged "press 3 512 575" || fail "right press"
# Two fingers swiped to the left: the Left key, to the focused client.
poll 5000 'logged "keyup Left"' || fail "swipe"
logged "keydown Left" || fail "swipe down"
# No other button came: the buttons in order, the still pen's left press let go before its right click.
buttons=$(grep -E '^(press|release) ' "$dir/log" | tr '\n' ',')
[ "$buttons" = "press 1 256 191,release 1 256 191,press 1 256 383,release 1 767 383,press 1 512 575,release 1 512 575,press 3 512 575,release 3 512 575," ] ||
  fail "the buttons: $buttons"

# From the injection (the server's verbose log, timed from its start) to the logger's line.
injected_ms() { awk -v what="$1" '$2 == "inject" && $3 == "mouse" && $4 == what { printf "%d", $1 * 1000; exit }' "$dir/err"; }
echo "tap: the press logged $(( $(logged_at "press 1 256 191") - t0 - $(injected_ms 8003) )) ms and the release" \
  "$(( $(logged_at "release 1 256 191") - t0 - $(injected_ms 8005) )) ms after the server injected them" \
  "(the server's start-up included, a few ms)"

wl_shot "$dir/shots/input_end.png" || fail "grim"
cp "$dir/shots/input_end.png" "$artifacts/wayland_input_end.png"

# --- the end: SIGTERM ends the server, which lets its virtual devices go
kill -TERM "$srv"
poll 3000 '! kill -0 "$srv" 2>/dev/null' || fail "SIGTERM did not end the server"
status=0; wait "$job" || status=$?; [ "$status" -eq 0 ] || fail "the server's exit status $status"
echo "wayland input end to end: all checks passed"
