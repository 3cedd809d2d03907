#!/bin/sh
# QVX_Server.exe under Wine on a desktop of two monitors, or at twice the scale, checked from
# outside: the simulator touches the calibration's places, screenshots are checked by pixels (kept
# in ARTIFACTS), receiver windows of the test's own log the clicks. Prints each tap's error in
# pixels against the place the board touched.
#   two:    TigerVNC's Xvnc, 1824 x 768, two RandR monitors (1024 x 768 at (0, 0), the primary;
#           800 x 600 at (1024, 0)), which Wine sees through Xinerama (UseXRandR N). The adjust
#           message with lParam 2 calibrates on monitor 2; the taps land there; a second start
#           finds the calibration (no box).
#   scaled: Xvfb at 2048 x 1536 with LogPixels 192: the targets at (100, 100), (1948, 100),
#           (1948, 1436) and (100, 1436), the taps and the hold indicator at the pen. No tray host:
#           Wine's own tray window shows at the top left, mostly under the receiver.
# usage: monitors_e2e.sh two|scaled BUILD_DIR SOURCE_DIR ARTIFACTS (absolute paths)
# Exit 77 (skipped) on a machine without the X tools.
set -eu
mode=$1 build=$2 source=$3 artifacts=$4/monitors_$1
case $mode in
  two) tools="Xvnc xrandr xdpyinfo" ;;
  scaled) tools="Xvfb" ;;
  *) echo "usage: $0 two|scaled BUILD_DIR SOURCE_DIR ARTIFACTS" >&2; exit 2 ;;
esac
qvx_tests="$(dirname "$0")/.."
. "$qvx_tests/win32_e2e/desktop_lib.sh"
require_tools $tools xdotool wine wineserver /usr/bin/import /usr/bin/convert
pixel() { $convert "$artifacts/$1.png" -format "%[hex:p{$2,$3}]" info:; }

prepare_wine_e2e "$build" "$build/wine-monitors" "$mode"
if [ "$mode" = two ]; then
  start_two_monitor_display "$run/xvnc.log" || fail "Xvnc did not start with two monitors"
  mon_x=1024 mon_y=0 mon_w=800 mon_h=600
else
  start_display 2048x1536 || fail "the X server did not start"
  mon_x=0 mon_y=0 mon_w=2048 mon_h=1536
fi
prepare_prefix
if [ "$mode" = two ]; then
  wine_fg reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null
  wine_fg reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
else
  wine_fg reg delete 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /f >/dev/null 2>&1 || true
  wine_fg reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null
fi
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
pipe='\\.\pipe\qvx_e2e_monitors'
wine_fg reg delete 'HKLM\Software\QVX_Server' /f /reg:32 >/dev/null 2>&1 || true
wine_fg reg add 'HKLM\Software\QVX_Server' /v DevicePath /t REG_SZ /d "$pipe" /f /reg:32 >/dev/null
wine_fg reg add 'HKLM\Software\QVX_Server' /v RightClick /t REG_DWORD /d 1 /f /reg:32 >/dev/null

t1x=$((mon_x + 100)) t1y=$((mon_y + 100)) t3x=$((mon_x + mon_w - 100)) t3y=$((mon_y + mon_h - 100))
bx1=$(board_x $t1x) by1=$(board_y $t1y) bx3=$(board_x $t3x) by3=$(board_y $t3y)
{
  echo "extent 4096 4096"
  action() {
    while [ "$t" -lt "$1" ]; do echo "at $t"; echo "release"; t=$((t + 400)); done
    echo "at $1"; shift; t=$1; shift
    for statement in "$@"; do echo "$statement"; done
  }
  t=0
  action 10000 10400 "hold $bx1 $by1 300 every 5" "release"
  action 11000 11400 "hold $bx3 $by1 300 every 5" "release"
  action 12000 12400 "hold $bx3 $by3 300 every 5" "release"
  action 13000 13400 "hold $bx1 $by3 300 every 5" "release"
  action 15000 15400 "touch 2048 2048" "touch 2048 2048" "release" "release"
  action 16000 16400 "touch 1024 3072" "touch 1024 3072" "release" "release"
  action 17000 19600 "touch 3072 1024" "touch 3072 1024" "hold 3072 1024 2500 every 20" "release" "release"
  action 60000 60000 "idle"
} >"$run/board"
cp "$run/board" "$artifacts/board.txt"

# The receivers: on monitor 2 (the board's) and on monitor 1, or over the scaled screen.
if [ "$mode" = two ]; then
  wine_bg "$helper" receiver "$(winpath "$run/left.log")" 0 0 1024 768
  wine_bg "$helper" receiver "$(winpath "$run/receiver.log")" 1024 0 800 600
  wait_for 30 eval 'grep -q "^ready" "$run/left.log" && logged "^ready"' || fail "the receivers did not start"
else
  # Below the top strip, not over the whole screen: while a window of another program covers all of
  # it, Wine moves no X pointer for the server's injected input and its GetCursorPos stays where the
  # pointer last was, so the indicator would show at a stale cursor.
  wine_bg "$helper" receiver "$(winpath "$run/receiver.log")"
  wait_for 30 logged '^ready' || fail "the receiver did not start"
fi
wine_bg "$boardsim" --listen "$pipe" "$(winpath "$run/board")"
sleep 0.5
wine_bg "$server"
server_pid=$last_pid
box=$(wine_fg "$helper" answer Server 30) || fail "no start-up box"
[ "$box" = "Setting be changed,Recalibrate!" ] || fail "start-up box said: $box"
t0=$(now_ms)
at() { d=$(( t0 + $1 - $(now_ms) )); [ "$d" -le 0 ] || sleep "$(echo "$d" | awk '{ printf "%.3f", $1 / 1000 }')"; }

at 3000
if [ "$mode" = two ]; then
  wine_fg "$helper" post QVX_Server 0x07F4 0 2 || fail "no window titled QVX_Server"
else
  wine_fg "$helper" post QVX_Server 0x07F4 0 0 || fail "no window titled QVX_Server"
fi
target_at() {  # SHOT X Y
  shot "$1"
  white=$(count_pixels "$1" 60 60 $(($2 - 30)) $(($3 - 30)) 'r > 200 && g > 200 && b > 200')
  [ "$white" -gt 100 ] || fail "$1: no target at ($2, $3) ($white white pixels)"
  [ "$(pixel "$1" "$2" "$3")" = FFFFFF ] || fail "$1: the target's centre is not at ($2, $3)"
  [ "$(pixel "$1" $((mon_x + mon_w / 2)) $((mon_y + 30)))" = 000000 ] || fail "$1: the board's monitor is not black"
  if [ "$mode" = two ]; then
    [ "$(pixel "$1" 500 700)" = 306090 ] || fail "$1: monitor 1 is covered"
  fi
  band=$((mon_h / 15))
  text=$(count_pixels "$1" "$mon_w" "$band" "$mon_x" $((mon_y + mon_h / 2)) 'r > 200 && g > 200 && b > 200')
  [ "$text" -gt 100 ] || fail "$1: no prompt at the monitor's middle"
  edges=$(( $(count_pixels "$1" 8 "$band" "$mon_x" $((mon_y + mon_h / 2)) 'r > 200') +
            $(count_pixels "$1" 8 "$band" $((mon_x + mon_w - 8)) $((mon_y + mon_h / 2)) 'r > 200') ))
  [ "$edges" -eq 0 ] || fail "$1: the prompt runs off the monitor"
  note "$1: target at ($2, $3), $white white pixels, the prompt $text"
}
at 5000
target_at target_1 $t1x $t1y
at 10800
target_at target_2 $t3x $t1y
at 11800
target_at target_3 $t3x $t3y
at 12800
target_at target_4 $t1x $t3y

tap() {  # BOARD_X BOARD_Y N
  wait_for 5 eval "[ \$(grep -c '^lup ' '$run/receiver.log') -ge $3 ]" || fail "no tap $3"
  got=$(grep '^lup ' "$run/receiver.log" | sed -n "${3}p")
  check_tap "$3" "$1" "$2" "$(echo "$got" | cut -d' ' -f2)" "$(echo "$got" | cut -d' ' -f3)"
}
at 15500
tap 2048 2048 1
at 16500
tap 1024 3072 2
px=$(ideal_x 3072) py=$(ideal_y 1024)
# The indicator's own pixels (its frames' colours) near the pen, and the corner they put it at.
indicator_shown() {
  shot hold_indicator
  set -- $(indicator_at hold_indicator 192 192 $((px - 88)) $((py - 104)))
  ind=$1 ind_x=$2 ind_y=$3
  [ "$ind" -ge 900 ]
}
at 17800
wait_for 2 indicator_shown || fail "no hold indicator near the pen at ($px, $py) ($ind of its pixels)"
dx=$((ind_x - (px - 24))) dy=$((ind_y - (py - 40)))
note "hold indicator: $ind of its pixels at ($ind_x, $ind_y), the pen at ($px, $py): error ${dx#-} x ${dy#-} pixels"
[ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] || fail "the indicator is off the pen by ($dx, $dy)"
wait_for 5 logged '^rup ' || fail "no right click"
note "right click: $(grep '^rup ' "$run/receiver.log" | head -1 | cut -d' ' -f2,3), the pen at ($px, $py)"

wine_fg taskkill /im QVX_Server.exe >/dev/null 2>&1 || true
wait_for 10 ended "$server_pid" || fail "the server did not end"
wine_bg "$server"
if wine_fg "$helper" answer Server 4 >/dev/null; then fail "the second start showed the box"; fi
shot second_start
note "second start: no box"
