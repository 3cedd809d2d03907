#!/bin/sh
# The Linux desktop program's windows on a Wayland desktop: a headless sway (no XWayland) of one
# 1024 x 768 output, qvx_server on Qt's wayland platform as the desktop's user, a board simulator
# playing a still pen. Checked on screenshots (grim, kept in ARTIFACTS): the hold indicator stands at
# the pen's pixel although a Wayland client cannot read the cursor (a layer surface of the overlay
# layer), and the calibration display started by `qvx_server --command calibrate` fills the output
# with its first target at (100, 100); the right click's notice stands along the output's foot.
# `--command exit` ends the server with status 0.
# usage: wayland_display_e2e.sh SERVER BOARDSIM ARTIFACTS
# Exits 77 (skipped) when a tool is missing.
set -eu
server=$1 boardsim=$2 artifacts=$3
. "$(dirname "$0")/../support/desktop.sh"
require_tools sway setpriv grim convert
. "$(dirname "$0")/../support/wayland.sh"
mkdir -p "$artifacts"
make_temp_dir
dir=$temp_dir
fail() { echo "FAILED: $*"; echo "--- server stderr"; cat "$dir/err" 2>/dev/null || true; echo "--- server stdout";
  tail -n 20 "$dir/out" 2>/dev/null || true; echo "--- sway"; tail -n 20 "$dir/sway.log" 2>/dev/null || true; exit 1; }
# Screenshots are taken as the desktop's user into its folder, then kept.
shot() { wl_shot "$dir/shots/$1.png" && cp "$dir/shots/$1.png" "$artifacts/wayland_$1.png"; }
pixel() { convert "$artifacts/wayland_$1.png" -format "%[hex:p{$2,$3}]" info:; }
# The number of pixels of COLOUR (fuzz 10%) in the region WxH+X+Y of a screenshot.
count() { convert "$artifacts/wayland_$1.png" -crop "$2" +repage -fuzz 10% -fill black +opaque "$3" -fill white \
  -opaque "$3" -format '%[fx:int(mean*w*h+0.5)]' info:; }

start_sway 1024x768 "$dir/sway.log" || fail "sway did not start"
wl_reachable server boardsim || fail "the programs cannot be copied out"
wl_folder "$dir/shots"
wl_folder "$dir/board"
wl_folder "$dir/home"
wl_folder "$dir/home/Documents"
wl_folder "$dir/home/Documents/Velmora Files"
# A calibration of the map the board has uncalibrated, so that no start-up box asks for one.
printf '[CheckPointData]\nLenX=4096\nLenY=4096\nScreenX=1024\nScreenY=768\nOffsetX=0\nOffsetY=0\nPX=159997.558594\nPY=159997.558594\nNPos=1\nLeftX=0\nRightX=4096\nTop=0\nBottom=4096\n' \
  >"$dir/home/Documents/Velmora Files/qvx.cfg"
chown "$wl_uid:$wl_uid" "$dir/home/Documents/Velmora Files/qvx.cfg"

# --- the board: kept alive with release reports every 400 ms, a pen held still from 3 s for 4 s at
# board (2049, 3072): pixel (512, 575) of the output, as the engine maps it uncalibrated
{
  echo "extent 4096 4096"
  t=0; while [ $t -lt 3000 ]; do echo "at $t"; echo "release"; t=$((t + 400)); done
  echo "at 3000"; echo "touch 2048 3072"; echo "touch 2049 3072"; echo "hold 2049 3072 4000 every 20"
  echo "release"; echo "release"
  t=7400; while [ $t -lt 90000 ]; do echo "at $t"; echo "release"; t=$((t + 400)); done
} >"$dir/board/script"
chmod 644 "$dir/board/script"
wl_start boardsim "$boardsim" --listen "$dir/board/board.sock" "$dir/board/script" >"$dir/sim.out" 2>&1
poll 5000 '[ -S "$dir/board/board.sock" ]' || fail "the simulator did not start"
printf '[QVX_Server]\nRightClick=1\nDevicePath=%s\n' "$dir/board/board.sock" >"$dir/board/settings.ini"
chmod 644 "$dir/board/settings.ini"

# --- the server, as the desktop's user with no X display: the windows go to Qt's wayland platform
wl_start server env HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" "$server" --input log \
  --settings "$dir/board/settings.ini" >"$dir/out" 2>"$dir/err"
job=$! srv=$(wl_pid server)
poll 5000 'grep -q "^qvx_server: windows: " "$dir/err"' || fail "the windows' platform was not named"
grep -q "^qvx_server: windows: Wayland, the hold indicator and the notice on the layer shell$" "$dir/err" ||
  fail "the layer shell was not chosen"

# --- the still pen: the indicator 24 left of the pen and 40 above it, its middle see-through
poll 10000 'grep -q "[0-9] mouse 8003 " "$dir/out"' || fail "the pen did not press"
indicator_shown() { shot hold_indicator; [ "$(count hold_indicator 64x64+488+535 'rgb(72,88,140)')" -gt 100 ]; }
poll 3000 indicator_shown || fail "no hold indicator at the pen"
echo "hold indicator: $(count hold_indicator 64x64+488+535 'rgb(72,88,140)') pixels of its blue at (488, 535)"
[ "$(count hold_indicator 1024x768+0+0 'rgb(72,88,140)')" -eq "$(count hold_indicator 64x64+488+535 'rgb(72,88,140)')" ] ||
  fail "the indicator's colour beyond its square"
[ "$(count hold_indicator 64x64+488+535 'rgb(255,0,255)')" -eq 0 ] || fail "magenta in the hold indicator"
poll 5000 'grep -q "[0-9] mouse 8011 " "$dir/out"' || fail "no right click after the hold"
poll 2000 'shot indicator_gone; [ "$(count indicator_gone 64x64+488+535 "rgb(72,88,140)")" -eq 0 ]' ||
  fail "the indicator stayed after the release"

# --- the notice of the right click turned off, along the output's foot: red text alone, for 2 s
as_wl_user "$server" --command rightclick || fail "--command rightclick found no server"
poll 2000 'shot notice; [ "$(count notice 1024x30+0+738 "rgb(255,0,0)")" -gt 20 ]' || fail "no screen notice"
[ "$(count notice 1024x30+0+738 'rgb(255,0,0)')" -lt 2000 ] || fail "the notice is not text alone"
[ "$(count notice 1024x738+0+0 'rgb(255,0,0)')" -eq 0 ] || fail "red above the notice's strip"
poll 4000 'shot notice_gone; [ "$(count notice_gone 1024x30+0+738 "rgb(255,0,0)")" -eq 0 ]' ||
  fail "the notice stayed"

# --- the calibration display through the command channel: black over the whole output, the first
# target's cross and circles white around (100, 100)
as_wl_user "$server" --command calibrate || fail "--command calibrate found no server"
calibration_shown() { shot calibration; [ "$(pixel calibration 100 100)" = FFFFFF ]; }
poll 3000 calibration_shown || fail "no calibration display"
sleep 0.3
shot calibration
[ "$(pixel calibration 1 1)" = 000000 ] && [ "$(pixel calibration 1022 766)" = 000000 ] &&
  [ "$(pixel calibration 60 50)" = 000000 ] || fail "the calibration display does not fill the output"
white=$(count calibration 60x60+70+70 'rgb(255,255,255)')
[ "$white" -gt 150 ] || fail "no first target ($white white pixels)"
[ "$(count calibration 1024x768+0+0 'rgb(255,255,255)')" -lt $((white + 2000)) ] || fail "white beyond the target and its text"
echo "calibration: the first target at (100, 100), $white white pixels around it"

# --- the end: no key reaches it with the log's input, so the command channel ends it
as_wl_user "$server" --command exit || fail "--command exit found no server"
poll 3000 '! kill -0 "$srv" 2>/dev/null' || fail "--command exit did not end the server"
wait "$job" || fail "the server's exit status"
echo "wayland display end to end: all checks passed"
