#!/bin/sh
# The desktop program on a Wayland desktop of two outputs, or at twice the scale, end to end: a
# headless sway of the test's own (no XWayland), qvx_server as the desktop's user with its default
# input (the wlr sink) and its windows on Qt's wayland platform, qvx_boardsim playing a board that
# touches the calibration's places. Checked from outside: screenshots by pixels (grim, device pixels,
# kept in ARTIFACTS), the clicks by Wayland witnesses of the test's own, full screen on each output.
# Prints each tap's error in pixels against the place the board touched.
#   two:    HEADLESS-1 1024 x 768 at (0, 0), the primary, and HEADLESS-2 800 x 600 at (1024, 0). The
#           start-up box asks for a calibration and Return closes it; the monitor page asks on
#           output 1, Space moves it to output 2, a touch chooses it, the four targets come 100
#           pixels in from output 2's corners (output 1 untouched), the taps, the hold indicator and
#           the right click land on output 2, and a second start finds the calibration (no box).
#   scaled: HEADLESS-1 2048 x 1536 at scale 2 (1024 x 768 logical): the targets at (100, 100),
#           (1948, 100), (1948, 1436) and (100, 1436) in device pixels, the prompt whole, the taps
#           and the hold indicator (64 device pixels) at the pen.
# usage: wayland_monitors_e2e.sh two|scaled SERVER BOARDSIM LOGGER POINTER ARTIFACTS
# Exits 77 (skipped) when a tool of the desktop is missing.
set -eu
mode=$1 server=$2 boardsim=$3 logger=$4 pointer=$5 artifacts=$6/wayland_$1
case $mode in
  two | scaled) ;;
  *) echo "usage: $0 two|scaled SERVER BOARDSIM LOGGER POINTER ARTIFACTS" >&2; exit 2 ;;
esac
. "$(dirname "$0")/../support/desktop.sh"
. "$(dirname "$0")/../support/wayland.sh"
require_tools sway swaymsg setpriv grim convert
require_qt_wayland
mkdir -p "$artifacts"
make_temp_dir
dir=$temp_dir
fail() { echo "FAILED ($mode): $*"; echo "--- server stderr"; cat "$dir/err" "$dir/err2" 2>/dev/null || true
  for f in "$dir"/log*; do echo "--- $f"; cat "$f" 2>/dev/null || true; done
  echo "--- sway"; tail -n 20 "$dir/sway.log" 2>/dev/null || true
  echo "--- sway's windows"; sway_tree 2>/dev/null | grep -E '"(name|fullscreen_mode|visible|focused)"' || true
  echo "--- after $(( $(now_ms) - ${t0:-0} )) ms"; exit 1; }
at() { d=$(( t0 + $1 - $(now_ms) )); [ "$d" -le 0 ] || sleep "$(echo "$d" | awk '{ printf "%.3f", $1 / 1000 }')"; }
# Screenshots are taken as the desktop's user into its folder, then kept.
shot() { wl_shot "$dir/shots/$1.png" && cp "$dir/shots/$1.png" "$artifacts/$1.png"; }
pixel() { convert "$artifacts/$1.png" -alpha off -format "%[hex:p{$2,$3}]" info:; }
count() { convert "$artifacts/$1.png" -crop "$2" +repage -fuzz 10% -fill black +opaque "$3" -fill white -opaque "$3" \
  -format '%[fx:int(mean*w*h+0.5)]' info:; }
# The desktop's windows as sway knows them (its IPC socket is in the runtime folder).
sway_tree() { as_wl_user env SWAYSOCK="$(ls "$wl_runtime"/sway-ipc.*.sock | head -1)" swaymsg -r -t get_tree; }
box_shows() { sway_tree | grep -q "\"name\": *\"Server\""; }
keys() { as_wl_user "$pointer" "$desk_w" "$desk_h" "$@"; }

# --- the desktop. The witnesses' blue, where nothing of the server's covers them.
witness=2050A0
if [ "$mode" = two ]; then
  start_sway 1024x768 "$dir/sway.log" 2 <<EOF || fail "sway did not start with two outputs"
output HEADLESS-2 resolution 800x600 position 1024 0
EOF
  # The board covers output 2: board units 0..4096 over its 800 x 600 pixels.
  mon_x=1024 mon_y=0 mon_w=800 mon_h=600 desk_w=1824 desk_h=768 shot_w=1824 shot_h=768
else
  start_sway 2048x1536 "$dir/sway.log" <<EOF || fail "sway did not start"
output HEADLESS-1 scale 2
EOF
  mon_x=0 mon_y=0 mon_w=2048 mon_h=1536 desk_w=1024 desk_h=768 shot_w=2048 shot_h=1536
fi
wl_reachable server boardsim logger pointer || fail "the programs cannot be copied out"
wl_folder "$dir/shots"

# --- the targets (100 pixels in from the monitor's corners) and the taps
t1x=$((mon_x + 100)) t1y=$((mon_y + 100)) t3x=$((mon_x + mon_w - 100)) t3y=$((mon_y + mon_h - 100))
bx1=$(board_x $t1x) by1=$(board_y $t1y) bx3=$(board_x $t3x) by3=$(board_y $t3y)
wl_folder "$dir/board"
{
  echo "extent 4096 4096"
  t=0
  if [ "$mode" = two ]; then board_action 9000 9400 "hold 2048 2048 200 every 10" "release" "release"; fi
  board_action 11000 11400 "hold $bx1 $by1 300 every 5" "release"
  board_action 13000 13400 "hold $bx3 $by1 300 every 5" "release"
  board_action 15000 15400 "hold $bx3 $by3 300 every 5" "release"
  board_action 17000 17400 "hold $bx1 $by3 300 every 5" "release"
  board_action 19000 19400 "touch 2048 2048" "touch 2048 2048" "release" "release"
  board_action 20000 20400 "touch 1024 3072" "touch 1024 3072" "release" "release"
  board_action 21000 23600 "touch 3072 1024" "touch 3072 1024" "hold 3072 1024 2500 every 20" "release" "release"
  board_action 45000 45000 "idle"
} >"$dir/board/script"
chmod 644 "$dir/board/script"
cp "$dir/board/script" "$artifacts/board.txt"
wl_start boardsim "$boardsim" --listen "$dir/board/board.sock" "$dir/board/script" >"$dir/sim.out" 2>&1
poll 5000 '[ -S "$dir/board/board.sock" ]' || fail "the simulator did not start"
printf '[QVX_Server]\nRightClick=1\nDevicePath=%s\n' "$dir/board/board.sock" >"$dir/board/settings.ini"
chmod 644 "$dir/board/settings.ini"

wl_folder "$dir/home"
wl_folder "$dir/home/Documents"
run_server() {  # NAME STDOUT STDERR [OPTION]
  wl_start "$1" env HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" "$server" ${4:-} \
    --settings "$dir/board/settings.ini" >"$2" 2>"$3"
}

# --- the first start: no calibration yet, the box says so; Return closes it. The verbose log
# (milliseconds since the start) says when the server opened the board, which starts the board's
# clock: the test's times count from then, however long the box took.
started=$(now_ms)
run_server server "$dir/out" "$dir/err" --verbose
job=$! srv=$(wl_pid server)
poll 5000 'grep -q "^qvx_server: windows: " "$dir/err"' || fail "the windows' platform was not named"
grep -q "^qvx_server: windows: Wayland, the hold indicator and the notice on the layer shell$" "$dir/err" ||
  fail "the layer shell was not chosen"
grep -q "^qvx_server: input: wlr (wayland-1)$" "$dir/err" || fail "the server did not choose wlr"
poll 10000 box_shows || fail "no start-up box"
sleep 0.3
keys key:return || fail "no key for the box"
poll 3000 '! box_shows' || fail "the box did not close"
poll 10000 'grep -q " start-up: opening the device " "$dir/err"' || fail "the server did not open the board"
t0=$((started + $(awk '/ start-up: opening the device / { printf "%d", $1 * 1000; exit }' "$dir/err")))

# --- the witnesses: full screen, one on each output
wl_start logger1 "$logger" --output HEADLESS-1 "left witness" >"$dir/log1" 2>"$dir/logger1.err" ||
  fail "the logger did not start"
taps=$dir/log1
if [ "$mode" = two ]; then
  wl_start logger2 "$logger" --output HEADLESS-2 "right witness" >"$dir/log2" 2>"$dir/logger2.err" ||
    fail "the logger did not start"
  taps=$dir/log2
fi
poll 3000 'grep -q "^ready$" "$dir/log1" && { [ "$mode" != two ] || grep -q "^ready$" "$dir/log2"; }' ||
  fail "the loggers did not start: $(cat "$dir"/logger*.err)"

# The compositor draws an output's new content a frame or more after the client's commit, and a
# screenshot may come before it: a check takes a new screenshot until it holds, up to 1.2 s (each
# target stands 2 s), then fails with what it found last. A check returns 1 with its reason in `why`.
why=""
shot_until() {  # SHOT CHECK ARGS...
  name=$1; shift
  deadline=$(( $(now_ms) + 1200 ))
  while :; do
    shot "$name" || fail "grim"
    "$@" "$name" && return 0
    [ "$(now_ms)" -lt "$deadline" ] || fail "$name: $why"
    sleep 0.2
  done
}
# White pixels on row band Y0..Y0+H of the monitor's outer 8 columns: a prompt cut at an edge.
edge_white() {  # SHOT Y0 H
  echo $(( $(count "$1" "8x$3+$mon_x+$2" 'rgb(255,255,255)') + $(count "$1" "8x$3+$((mon_x + mon_w - 8))+$2" 'rgb(255,255,255)') ))
}
# The calibration display on the board's monitor only: black there, the other output's witness seen.
on_board_monitor_only() {  # SHOT
  why="the board's monitor is not black"
  [ "$(pixel "$1" $((mon_x + mon_w / 2)) $((mon_y + 30)))" = 000000 ] || return 1
  [ "$(pixel "$1" $((mon_x + mon_w - 1)) $((mon_y + mon_h - 1)))" = 000000 ] || return 1
  why="output 1 is covered"
  [ "$mode" != two ] || [ "$(pixel "$1" 500 700)" = $witness ] || return 1
}
target_at() {  # X Y SHOT
  white=$(count "$3" "60x60+$(($1 - 30))+$(($2 - 30))" 'rgb(255,255,255)')
  why="no target at ($1, $2) ($white white pixels)"
  [ "$white" -gt 150 ] || return 1
  why="the target's centre is not at ($1, $2)"
  [ "$(pixel "$3" "$1" "$2")" = FFFFFF ] || return 1
  on_board_monitor_only "$3" || return 1
  text=$(count "$3" "${mon_w}x$((mon_h / 15))+$mon_x+$((mon_y + mon_h / 2))" 'rgb(255,255,255)')
  why="no prompt at the monitor's middle"
  [ "$text" -gt 100 ] || return 1
  why="the prompt runs off the monitor"
  [ "$(edge_white "$3" $((mon_y + mon_h / 2)) $((mon_h / 15)))" -eq 0 ] || return 1
  echo "$3: target at ($1, $2), $white white pixels, the prompt $text"
}
page_on_output_1() {  # SHOT
  why="no page on output 1"
  [ "$(pixel "$1" 512 30)" = 000000 ] || return 1
  why="the page covers output 2 too"
  [ "$(pixel "$1" 1424 300)" = $witness ] || return 1
  why="no text on the page"
  [ "$(count "$1" 1024x60+0+384 'rgb(255,255,255)')" -gt 100 ]
}
page_on_output_2() {  # SHOT
  on_board_monitor_only "$1" || return 1
  why="no text on output 2's page"
  [ "$(count "$1" 800x60+1024+300 'rgb(255,255,255)')" -gt 100 ] || return 1
  why="the page's text runs off output 2"
  [ "$(edge_white "$1" 300 40)" -eq 0 ]
}

# --- the calibration: asked for through the command channel
at 3000
as_wl_user "$server" --command calibrate || fail "--command calibrate found no server"
if [ "$mode" = two ]; then
  # The page asks on output 1 first; Space takes it to output 2.
  at 4000
  shot_until identify_monitor_1 page_on_output_1
  keys key:space || fail "no key for the page"
  at 5000
  shot_until identify_monitor_2 page_on_output_2
fi
at 10200
shot_until target_1 target_at $t1x $t1y
at 12200
shot_until target_2 target_at $t3x $t1y
at 14200
shot_until target_3 target_at $t3x $t3y
at 16200
shot_until target_4 target_at $t1x $t3y
at 18000
check_saved_calibration "$dir/home/Documents/Velmora Files/qvx.cfg" "$artifacts" "$([ "$mode" = two ] && echo "1024 0")"

# --- the taps: each lands where the board touched, within a few pixels
tap() { check_nth_tap "$taps" "$@"; }  # BOARD_X BOARD_Y N
at 19500
tap 2048 2048 1
at 20500
tap 1024 3072 2
# --- a still pen: the hold indicator at the pen (64 device pixels, its top-left 24 left of and 40
# above it), then the right click there
px=$(ideal_x 3072) py=$(ideal_y 1024)
# The indicator's blue in its square at the pen, and little of it elsewhere on the desktop (device
# pixels): the cursor's outline matches a few pixels, an indicator shown twice or on the wrong
# output hundreds.
indicator_at_pen() {  # SHOT
  ind=$(count "$1" "64x64+$((px - 24))+$((py - 40))" 'rgb(72,88,140)')
  all=$(count "$1" "$shot_w"x"$shot_h+0+0" 'rgb(72,88,140)')
  why="no hold indicator at the pen ($ind of its pixels there, $all on the desktop)"
  [ "$ind" -gt 100 ] && [ $((all - ind)) -lt 100 ]
}
at 21800
shot_until hold_indicator indicator_at_pen
echo "hold indicator: $ind of its pixels around the pen at ($px, $py), $((all - ind)) elsewhere"
poll 3000 "grep -q '^release 3 ' '$taps'" || fail "no right click"
got=$(grep '^release 3 ' "$taps" | head -1)
echo "right click: $(echo "$got" | cut -d' ' -f3,4), the pen at ($px, $py)"
check_tap right 3072 1024 "$(echo "$got" | cut -d' ' -f3)" "$(echo "$got" | cut -d' ' -f4)"
[ "$mode" != two ] || ! grep -q '^\(press\|release\) ' "$dir/log1" || fail "a click reached output 1"

# --- a second start finds the calibration for its monitor: no box
kill -TERM "$srv"
poll 3000 "ended $srv" || fail "the server did not end"
status=0; wait "$job" || status=$?; [ "$status" -eq 0 ] || fail "the server's exit status $status"
run_server server2 "$dir/out2" "$dir/err2"
srv=$(wl_pid server2)
sleep 3
box_shows && { shot second_start; fail "the second start showed the box"; }
kill -0 "$srv" || fail "the second start ended"
shot second_start
echo "second start: no box"
echo "wayland monitors end to end ($mode): all checks passed"
