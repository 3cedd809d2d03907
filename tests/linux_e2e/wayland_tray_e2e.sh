#!/bin/sh
# The Linux program's tray on a Wayland desktop: a headless sway with waybar as the tray host (its
# StatusNotifierWatcher on a session bus of the test's own). The icon shows in the bar while the
# start-up box is open, `qvx_server --command exit` ends the running copy through the runtime
# folder's socket (no X window carries it here), and with no watcher the server says so once and
# runs on. Screenshots with grim, kept in ARTIFACTS.
# The menu is the host's to draw (a Wayland client cannot pop one up at a point): a right click on
# the icon opens it under the icon, a choice in it reaches the server, and its marks follow.
# usage: wayland_tray_e2e.sh SERVER BOARDSIM POINTER ARTIFACTS
# Exits 77 (skipped) when a tool of the desktop is missing.
set -eu
server=$1 boardsim=$2 pointer=$3 artifacts=$4/wayland_tray
. "$(dirname "$0")/../support/desktop.sh"
. "$(dirname "$0")/../support/wayland.sh"
require_tools sway setpriv grim waybar dbus-daemon dbus-send convert
require_qt_wayland
mkdir -p "$artifacts"
make_temp_dir
dir=$temp_dir
fail() { echo "FAILED: $*"; for f in "$dir"/err* "$dir/sway.log" "$dir/waybar.log"; do
  echo "--- $f"; cat "$f" 2>/dev/null || true; done; exit 1; }
shot() { wl_shot "$dir/shots/$1.png" && cp "$dir/shots/$1.png" "$artifacts/$1.png"; }
# The number of pixels of COLOUR (fuzz 10%) in the region WxH+X+Y of a screenshot.
count() { convert "$artifacts/$1.png" -crop "$2" +repage -fuzz 10% -fill black +opaque "$3" -fill white -opaque "$3" \
  -format '%[fx:int(mean*w*h+0.5)]' info:; }

start_sway 1024x768 "$dir/sway.log" </dev/null || fail "sway did not start"
wl_reachable server boardsim pointer || fail "the programs cannot be copied out"
start_wl_session_bus || fail "no session bus"
start_waybar 32 "$dir/waybar.log" || fail "waybar's tray did not come up"
wl_folder "$dir/shots"
wl_folder "$dir/home" && wl_folder "$dir/home/Documents" && wl_folder "$dir/board" || fail "no folders"

# A board that only keeps its connection: the icon shows connected.
{
  echo "extent 4096 4096"
  t=0; while [ $t -lt 60000 ]; do echo "at $t"; echo "release"; t=$((t + 400)); done
} >"$dir/board.txt"
wl_start boardsim "$boardsim" --listen "$dir/board/board.sock" "$dir/board.txt" >"$dir/sim.out" 2>&1
poll 5000 '[ -S "$dir/board/board.sock" ]' || fail "the simulator did not start"
printf '[QVX_Server]\nRightClick=1\nDevicePath=%s\n' "$dir/board/board.sock" >"$dir/settings.ini"
chmod 644 "$dir/settings.ini"

# No calibration was saved, so the start-up box opens and stays open: nothing here closes it.
run_server() {  # ERR
  wl_start server env HOME="$dir/home" "$server" --input log --settings "$dir/settings.ini" >/dev/null 2>"$1"
  job=$! srv=$(wl_pid server)
}
run_server "$dir/err"
started=$(now_ms)
# The icon (green while connected) in the bar's right end.
poll 10000 'shot tray; [ "$(count tray 120x32+904+0 "rgb(30,160,60)")" -gt 10 ]' || fail "no tray icon in the bar"
echo "tray: the icon showed in waybar $(( $(now_ms) - started )) ms after the start"
! grep -q "qvx_server: tray: no " "$dir/err" || fail "the tray was said to be missing beside a watcher"
poll 5000 'shot startup_box; [ "$(count startup_box 400x200+312+284 "rgb(239,239,239)")" -gt 5000 ]' ||
  fail "no start-up box"

asked=$(now_ms)
as_wl_user "$server" --command exit || fail "--command exit found no copy"
poll 2000 'ended "$srv"' || fail "--command exit did not end the server"
wait "$job" || fail "the server's exit status after --command exit"
echo "command: the server ended $(( $(now_ms) - asked )) ms after --command exit"
! as_wl_user "$server" --command exit 2>"$dir/err_none" || fail "--command with no copy running succeeded"
grep -q "no running copy" "$dir/err_none" || fail "--command with no copy did not say why"

# --- the menu, drawn by waybar under the icon; a calibration saved, so no start-up box
wl_folder "$dir/home/Documents/Velmora Files"
printf '[CheckPointData]\nLenX=4096\nLenY=4096\nScreenX=1024\nScreenY=768\nOffsetX=0\nOffsetY=0\nPX=159997.558594\nPY=159997.558594\nNPos=1\nLeftX=0\nRightX=4096\nTop=0\nBottom=4096\n' \
  >"$dir/home/Documents/Velmora Files/qvx.cfg"
chown "$wl_uid:$wl_uid" "$dir/home/Documents/Velmora Files/qvx.cfg"
run_server "$dir/err_menu"
poll 10000 'shot tray_again; [ "$(count tray_again 120x32+904+0 "rgb(30,160,60)")" -gt 10 ]' || fail "no tray icon the second time"
# The menu's light panel below the bar, at the icon's end; rows of 24 pixels from y 31 (Language,
# AutoRun, Disable Right_Click, Setting, Calibrate, About..., Exit).
menu_open() { shot "$1"; [ "$(count "$1" 160x150+850+40 "rgb(255,255,255)")" -gt 15000 ]; }
as_wl_user "$pointer" 1024 768 1012,15 +100 right || fail "no pointer"
poll 3000 'menu_open menu' || fail "no menu at the icon"
# The check box GTK draws left of the item (its dark grey, fuzz 4%: not the bar's nor the desktop's).
marked() { convert "$artifacts/$1.png" -crop 40x20+836+71 +repage -fuzz 4% -fill black +opaque 'rgb(46,52,54)' \
  -fill white -opaque 'rgb(46,52,54)' -format '%[fx:int(mean*w*h+0.5)]' info:; }
mark_before=$(marked menu)
as_wl_user "$pointer" 1024 768 920,80 +150 left   # Disable Right_Click
poll 3000 'shot notice; [ "$(count notice 1024x30+0+738 "rgb(255,0,0)")" -gt 20 ]' || fail "the menu's choice did not reach the server"
sleep 2.5
as_wl_user "$pointer" 1024 768 1012,15 +100 right
poll 3000 'menu_open menu_checked' || fail "no menu the second time"
[ "$(marked menu_checked)" -gt $((mark_before + 30)) ] || fail "the item shows no check mark"
as_wl_user "$pointer" 1024 768 920,128 +150 left  # Calibrate
poll 3000 'shot calibration; [ "$(convert "$artifacts/calibration.png" -format "%[hex:p{100,100}]" info:)" = FFFFFF ]' ||
  fail "the menu's Calibrate did not start a calibration"
[ "$(convert "$artifacts/calibration.png" -format "%[hex:p{60,50}]" info:)" = 000000 ] || fail "the calibration is not black"
as_wl_user "$server" --command exit || fail "--command exit found no copy"
poll 2000 'ended "$srv"' || fail "--command exit did not end the server"

# --- no watcher: waybar gone, the server says so once and runs on
kill "$(wl_pid waybar)"
poll 5000 '! wl_tray_watcher_up' || fail "the watcher stayed"
run_server "$dir/err_no_tray"
poll 10000 'grep -q "qvx_server: tray: no StatusNotifierItem watcher" "$dir/err_no_tray"' || fail "no word of the missing tray"
sleep 1
[ "$(grep -c "qvx_server: tray: no " "$dir/err_no_tray")" -eq 1 ] || fail "the missing tray was said more than once"
kill -0 "$srv" || fail "the server ended without a tray"
as_wl_user "$server" --command exit || fail "--command exit found no copy"
poll 2000 'ended "$srv"' || fail "--command exit did not end the server without a tray"
echo "wayland tray end to end: all checks passed"
