#!/bin/sh
# The desktop program on a desktop of two monitors, or at twice the scale, end to end with XTest:
# qvx_boardsim plays a board that touches the calibration's places, qvx_server calibrates and maps
# onto the board's monitor, and everything is checked from outside through the X server: screenshots
# by pixels (kept in ARTIFACTS), clicks by X clients of the test's own. Prints each tap's error in
# pixels against the place the board touched.
#   two:    TigerVNC's Xvnc, 1824 x 768, two RandR monitors: 1024 x 768 at (0, 0), the primary, and
#           800 x 600 at (1024, 0). The monitor page asks, Space moves it to monitor 2, a touch
#           chooses it, the four targets come 100 pixels in from monitor 2's corners, the taps land
#           on monitor 2, and a second start finds the calibration (no box); `--command exit`
#           ends it through its X window.
#   scaled: Xvfb at 2048 x 1536 with QT_SCALE_FACTOR=2: the targets at (100, 100), (1948, 100),
#           (1948, 1436) and (100, 1436) in device pixels, the prompt whole on screen, the taps and
#           the hold indicator at the pen.
# usage: monitors_e2e.sh two|scaled SERVER BOARDSIM LOGGER POSTER ARTIFACTS
# Exits 77 (skipped) when a tool of the display is missing.
set -eu
mode=$1 server=$2 boardsim=$3 logger=$4 poster=$5 artifacts=$6/$1
case $mode in
  two) tools="Xvnc xrandr xdpyinfo xdotool import convert" ;;
  scaled) tools="Xvfb xdotool import convert" ;;
  *) echo "usage: $0 two|scaled SERVER BOARDSIM LOGGER POSTER ARTIFACTS" >&2; exit 2 ;;
esac
. "$(dirname "$0")/../support/desktop.sh"
require_tools $tools
mkdir -p "$artifacts"
make_temp_dir
dir=$temp_dir
fail() { echo "FAILED ($mode): $*"; echo "--- server stderr"; cat "$dir/err" 2>/dev/null || true
  for f in "$dir"/log*; do echo "--- $f"; cat "$f" 2>/dev/null || true; done
  echo "--- after $(( $(now_ms) - ${t0:-0} )) ms"; exit 1; }
at() { d=$(( t0 + $1 - $(now_ms) )); [ "$d" -le 0 ] || sleep "$(echo "$d" | awk '{ printf "%.3f", $1 / 1000 }')"; }
shot() { import -window root "$artifacts/$1.png"; }
pixel() { convert "$artifacts/$1.png" -format "%[hex:p{$2,$3}]" info:; }
count() { convert "$artifacts/$1.png" -crop "$2" +repage -fuzz 10% -fill black +opaque "$3" -fill white -opaque "$3" \
  -format '%[fx:int(mean*w*h+0.5)]' info:; }

# --- the display
if [ "$mode" = two ]; then
  start_two_monitor_display "$dir/xvnc.log" || fail "Xvnc did not start with two monitors"
  # The board covers monitor 2: board units 0..4096 over its 800 x 600 pixels.
  mon_x=1024 mon_y=0 mon_w=800 mon_h=600
  scale=""
else
  start_display 2048x1536 || fail "Xvfb did not start"
  mon_x=0 mon_y=0 mon_w=2048 mon_h=1536
  scale=2
fi
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY

# --- the targets (100 pixels in from the monitor's corners) and the taps
t1x=$((mon_x + 100)) t1y=$((mon_y + 100)) t3x=$((mon_x + mon_w - 100)) t3y=$((mon_y + mon_h - 100))
bx1=$(board_x $t1x) by1=$(board_y $t1y) bx3=$(board_x $t3x) by3=$(board_y $t3y)
{
  echo "extent 4096 4096"
  t=0
  [ "$mode" = two ] && board_action 9000 9400 "hold 2048 2048 200 every 10" "release" "release"
  board_action 10000 10400 "hold $bx1 $by1 300 every 5" "release"
  board_action 11000 11400 "hold $bx3 $by1 300 every 5" "release"
  board_action 12000 12400 "hold $bx3 $by3 300 every 5" "release"
  board_action 13000 13400 "hold $bx1 $by3 300 every 5" "release"
  board_action 15000 15400 "touch 2048 2048" "touch 2048 2048" "release" "release"
  board_action 16000 16400 "touch 1024 3072" "touch 1024 3072" "release" "release"
  board_action 17000 19600 "touch 3072 1024" "touch 3072 1024" "hold 3072 1024 2500 every 20" "release" "release"
  board_action 40000 40000 "idle"
} >"$dir/board"
cp "$dir/board" "$artifacts/board.txt"
"$boardsim" --listen "$dir/board.sock" "$dir/board" >"$dir/sim.out" 2>&1 &
end_at_exit $!
poll 5000 '[ -S "$dir/board.sock" ]' || fail "the simulator did not start"
printf '[QVX_Server]\nRightClick=1\nDevicePath=%s\n' "$dir/board.sock" >"$dir/settings.ini"

mkdir -p "$dir/home/Documents" "$dir/runtime"
chmod 700 "$dir/runtime"
run_server() {
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" QT_QPA_PLATFORM=xcb \
    QT_SCALE_FACTOR=${scale:-1} exec "$server" --input xtest --settings "$dir/settings.ini"
}
box_shows() { xdotool search --onlyvisible --name '^Server$' >/dev/null 2>&1; }

# --- the first start: no calibration yet, the box says so; Return over it closes it
run_server >"$dir/out" 2>"$dir/err" &
srv=$!
end_at_exit "$srv"
poll 10000 box_shows || fail "no start-up box"
box=$(xdotool search --onlyvisible --name '^Server$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)); sleep 0.2; xdotool key Return
poll 3000 '! box_shows' || fail "the box did not close"
t0=$(now_ms)

# --- the witnesses: white windows that log the clicks; with two monitors one on each
if [ "$mode" = two ]; then
  "$logger" 0 0 1024 768 "left witness" >"$dir/log1" &
  end_at_exit $!
  "$logger" 1024 0 800 600 "right witness" >"$dir/log2" &
  end_at_exit $!
  poll 3000 'grep -q "^ready$" "$dir/log1" && grep -q "^ready$" "$dir/log2"' || fail "the loggers did not start"
  taps=$dir/log2
else
  "$logger" 0 0 2048 1536 "witness" >"$dir/log1" &
  end_at_exit $!
  poll 3000 'grep -q "^ready$" "$dir/log1"' || fail "the logger did not start"
  taps=$dir/log1
fi

# White pixels on row band Y0..Y0+H of the monitor's outer 8 columns: a prompt cut at an edge.
edge_white() {  # SHOT Y0 H
  echo $(( $(count "$1" "8x$3+$mon_x+$2" 'rgb(255,255,255)') + $(count "$1" "8x$3+$((mon_x + mon_w - 8))+$2" 'rgb(255,255,255)') ))
}
# The calibration display on the board's monitor only: black there, the other monitor untouched.
on_board_monitor_only() {  # SHOT
  [ "$(pixel "$1" $((mon_x + mon_w / 2)) $((mon_y + 30)))" = 000000 ] || fail "$1: the board's monitor is not black"
  if [ "$mode" = two ]; then
    [ "$(pixel "$1" 500 700)" = FFFFFF ] || fail "$1: monitor 1 is covered"
  fi
}
target_at() {  # SHOT X Y
  white=$(count "$1" "60x60+$(($2 - 30))+$(($3 - 30))" 'rgb(255,255,255)')
  [ "$white" -gt 150 ] || fail "$1: no target at ($2, $3) ($white white pixels)"
  [ "$(pixel "$1" "$2" "$3")" = FFFFFF ] || fail "$1: the target's centre is not at ($2, $3)"
  on_board_monitor_only "$1"
  text=$(count "$1" "${mon_w}x$((mon_h / 15))+$mon_x+$((mon_y + mon_h / 2))" 'rgb(255,255,255)')
  [ "$text" -gt 100 ] || fail "$1: no prompt at the monitor's middle"
  [ "$(edge_white "$1" $((mon_y + mon_h / 2)) $((mon_h / 15)))" -eq 0 ] || fail "$1: the prompt runs off the monitor"
  echo "$1: target at ($2, $3), $white white pixels, the prompt $text"
}

# --- the calibration: asked for by the adjust message, as another program would
at 3000
"$poster" QVX_Server 0x07F4 0 0 || fail "no window titled QVX_Server"
if [ "$mode" = two ]; then
  # The page asks on monitor 1 first; Space takes it to monitor 2.
  at 4000
  shot identify_monitor_1
  [ "$(pixel identify_monitor_1 512 30)" = 000000 ] || fail "no page on monitor 1"
  [ "$(pixel identify_monitor_1 1424 300)" = FFFFFF ] || fail "the page covers monitor 2 too"
  [ "$(count identify_monitor_1 1024x60+0+384 'rgb(255,255,255)')" -gt 100 ] || fail "no text on the page"
  xdotool key space
  at 5000
  shot identify_monitor_2
  on_board_monitor_only identify_monitor_2
  [ "$(count identify_monitor_2 800x60+1024+300 'rgb(255,255,255)')" -gt 100 ] || fail "no text on monitor 2's page"
  [ "$(edge_white identify_monitor_2 300 40)" -eq 0 ] || fail "the page's text runs off monitor 2"
fi
at 9800
shot target_1
target_at target_1 $t1x $t1y
at 10800
shot target_2
target_at target_2 $t3x $t1y
at 11800
shot target_3
target_at target_3 $t3x $t3y
at 12800
shot target_4
target_at target_4 $t1x $t3y
at 14000
check_saved_calibration "$dir/home/Documents/Velmora Files/qvx.cfg" "$artifacts" "$([ "$mode" = two ] && echo "1024 0")"

# --- the taps: each lands where the board touched, within a few pixels
tap() { check_nth_tap "$taps" "$@"; }  # BOARD_X BOARD_Y N
at 15500
tap 2048 2048 1
at 16500
tap 1024 3072 2
# --- a still pen: the hold indicator at the pen (64 device pixels, its top-left 24 left of and 40
# above it), then the right click there
px=$(ideal_x 3072) py=$(ideal_y 1024)
at 18200
shot hold_indicator
ind=$(count hold_indicator "64x64+$((px - 24))+$((py - 40))" 'rgb(72,88,140)')
[ "$ind" -gt 100 ] || fail "no hold indicator at the pen ($ind pixels)"
echo "hold indicator: $ind of its pixels around the pen at ($px, $py)"
poll 3000 "grep -q '^release 3 ' '$taps'" || fail "no right click"
got=$(grep '^release 3 ' "$taps" | head -1)
echo "right click: $(echo "$got" | cut -d' ' -f3,4), the pen at ($px, $py)"

# --- a second start finds the calibration for its monitor: no box
kill -TERM "$srv"
poll 3000 "ended $srv" || fail "the server did not end"
run_server >"$dir/out2" 2>"$dir/err2" &
srv=$!
end_at_exit "$srv"
sleep 3
box_shows && { shot second_start; fail "the second start showed the box"; }
kill -0 "$srv" || fail "the second start ended"
shot second_start
echo "second start: no box"
# --- qvx_server --command exit ends it, through the X window (another runtime folder: not the socket)
mkdir -p "$dir/elsewhere"
chmod 700 "$dir/elsewhere"
XDG_RUNTIME_DIR="$dir/elsewhere" "$server" --command exit || fail "--command exit found no copy"
poll 3000 "ended $srv" || fail "--command exit did not end the server"
wait "$srv" || fail "the server's exit status after --command exit"
