#!/bin/sh
# The Linux desktop program end to end under Xvfb with XTest: qvx_boardsim plays a board on a
# socket, qvx_server runs against it in an X tray host (trayer), and everything is checked from
# outside the program through the X server: an X client of the test's own logs the clicks, motion
# and keys that arrive, screenshots are checked by pixels and kept in ARTIFACTS.
# usage: desktop_e2e.sh SERVER BOARDSIM LOGGER POSTER ARTIFACTS
# Exits 77 (skipped) when a tool of the display is missing.
set -eu
server=$1 boardsim=$2 logger=$3 poster=$4 artifacts=$5
. "$(dirname "$0")/../support/desktop.sh"
require_tools Xvfb trayer xdotool import convert xwininfo
mkdir -p "$artifacts"
make_temp_dir
dir=$temp_dir
fail() { echo "FAILED: $*"; echo "--- server stderr"; cat "$dir/err" 2>/dev/null || true; echo "--- logger";
  cat "$dir/log" 2>/dev/null || true; echo "--- after $(( $(now_ms) - ${t0:-0} )) ms"; exit 1; }
# Sleeps until MS ms after T0, the board's first connection.
at() { d=$(( t0 + $1 - $(now_ms) )); [ "$d" -le 0 ] || sleep "$(echo "$d" | awk '{ printf "%.3f", $1 / 1000 }')"; }
shot() { import -window root "$artifacts/$1.png"; }
pixel() { convert "$artifacts/$1.png" -format "%[hex:p{$2,$3}]" info:; }
# The number of pixels of COLOUR (fuzz 10%) in the region WxH+X+Y of a screenshot.
count() { convert "$artifacts/$1.png" -crop "$2" +repage -fuzz 10% -fill black +opaque "$3" -fill white -opaque "$3" \
  -format '%[fx:int(mean*w*h+0.5)]' info:; }
logged() { grep -q "^$1\$" "$dir/log"; }

# --- the display, the tray host
start_display 1024x768 || fail "Xvfb did not start"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY  # no D-Bus session: Qt docks an XEmbed icon
start_tray_host 200 32 || fail "no tray host"
sleep 0.3

# --- the program folder: the server, a German language file in its code page (1252)
mkdir -p "$dir/prog" "$dir/home/Documents" "$dir/runtime"
chmod 700 "$dir/runtime"
cp "$server" "$dir/prog/qvx_server"
printf '[Language]\r\nLanguage=1031\r\n[128]\r\n32773=Kalibrieren\r\n32774=Beenden\r\n32771=\334ber...\r\n32769=Rechtsklick ausschalten\r\n32772=Automatisch starten\r\n32768=Einstellungen\r\n|0|0=Sprache\r\n' \
  >"$dir/prog/Deutsch.lng"

# --- the board: kept alive outside its gestures with release reports every 400 ms (idle reports do
# not count as activity), except while unplugged
{
  echo "extent 4096 4096"
  t=0
  board_action 5000 5400 "touch 1024 1024" "touch 1025 1024" "release" "release"
  board_action 6000 7600 "touch 1024 2048" "touch 1025 2048" "stroke 1025 2048 3072 2048 1200 every 5" "release" "release"
  board_action 8000 10800 "touch 2048 3072" "touch 2049 3072" "hold 2049 3072 2500 every 20" "release" "release"
  board_action 12000 12400 "multi 3000 3000 3020 3000" "multi 3000 3000 3020 3000" "multi 2990 3000 3010 3000" \
    "multi 2975 3000 2995 3000" "multi 2960 3000 2980 3000" "release"
  board_action 12800 13000 "key 1 down" "idle" "wait 100" "key 1 up" "idle"
  board_action 14000 20000 "unplug"
  board_action 20000 20000 "plug"
  board_action 36000 38400 "touch 2048 3072" "touch 2049 3072" "hold 2049 3072 2000 every 20" "release" "release"
  board_action 60000 60000 "idle"
} >"$dir/board"
cp "$dir/board" "$artifacts/board.txt"
"$boardsim" --listen "$dir/board.sock" "$dir/board" >"$dir/sim.out" 2>&1 &
end_at_exit $!
poll 5000 '[ -S "$dir/board.sock" ]' || fail "the simulator did not start"
printf '[QVX_Server]\nRightClick=1\nDevicePath=%s\n' "$dir/board.sock" >"$dir/settings.ini"

# In a subshell of its own: the server takes its process, so signals reach it.
run_server() {
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" LANG=de_DE.UTF-8 \
    LC_ALL= LC_MESSAGES= QT_QPA_PLATFORM=xcb exec "$dir/prog/qvx_server" --input xtest --settings "$dir/settings.ini" "$@"
}

# --- start-up: the tray icon, the start-up box closed as a user would
started=$(now_ms)
run_server >"$dir/out" 2>"$dir/err" &
srv=$!
end_at_exit "$srv"
# The icon is docked once a window of the server sits inside the tray host's panel.
docked() { xwininfo -root -tree | awk '/"panel"/ { p = 1 } p && /"qvx_server": \("qvx_server"/ { f = 1 } END { exit !f }'; }
poll 10000 docked || fail "no tray icon"
echo "startup: the tray icon docked $(( $(now_ms) - started )) ms after the start"
poll 10000 'xdotool search --name "^Server\$" >/dev/null 2>&1' || fail "no start-up box"
t0=$(now_ms)
shot startup_box
grep -q "qvx_server: input: xtest" "$dir/err" || fail "the input sink was not named"
! grep -q "qvx_server: tray: no " "$dir/err" || fail "the tray was said to be missing beside a tray host"
box=$(xdotool search --name '^Server$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)); sleep 0.2; xdotool key Return
poll 3000 '! xdotool search --onlyvisible --name "^Server\$" >/dev/null 2>&1' || fail "the box did not close"

# --- the tray icon, connected: the icon is docked in the tray host's top-right corner
poll 5000 'shot tray_connected; [ "$(count tray_connected 200x32+824+0 "rgb(30,160,60)")" -gt 10 ]' ||
  fail "the tray does not show connected"
green=$(count tray_connected 200x32+824+0 'rgb(30,160,60)')

# --- the witness: a window under the whole screen but the tray's strip, titled as the drawing
# program's main window, so that the shortcut codes are sent to it
"$logger" 0 40 1024 728 "Velmora Tech" >"$dir/log" &
end_at_exit $!
poll 3000 'logged ready' || fail "the logger did not start"
echo "logger ready $(( $(now_ms) - t0 )) ms after the box"

# A tap clicks at the right pixel (board 1024 of 4096 -> 256 of 1024 px; 191 of 768, as the engine maps Y).
poll 8000 'logged "release 1 256 191"' || fail "tap"
logged "press 1 256 191" || fail "tap press"
# A drag moves the pointer with the button down, to the stroke's end (767, 383).
poll 3000 'logged "release 1 767 383"' || fail "drag release"
grep -q '^motion 5[0-9][0-9] 383$' "$dir/log" || fail "drag motion"
# A still pen: the hold indicator at the cursor, then the right click at the pen's place (512, 575).
# It shows about 1000 ms into the hold, which lasts 2500 ms.
at 9200
indicator_shown() { shot hold_indicator; [ "$(count hold_indicator 64x64+488+535 'rgb(72,88,140)')" -gt 100 ]; }
poll 1200 indicator_shown || fail "no hold indicator at the cursor"
[ "$(count hold_indicator 64x64+488+535 'rgb(255,0,255)')" -eq 0 ] || fail "magenta in the hold indicator"
[ "$(pixel hold_indicator 520 567)" = FFFFFF ] || fail "the indicator's middle is not see-through"
poll 3000 'logged "release 3 512 575"' || fail "right click"
logged "press 3 512 575" || fail "right press"
# Two fingers swiped to the left: the Left key, to the focused client.
poll 3000 'logged "keyup Left"' || fail "swipe"
logged "keydown Left" || fail "swipe down"
# Edge key 1 pressed and let go: its two codes, as client messages to the drawing program's window.
poll 3000 'logged "client QVX_SHORTCUT_ACTION 24"' || fail "no shortcut code for the edge key's release"
logged "client QVX_SHORTCUT_ACTION 20" || fail "no shortcut code for the edge key's press"

# --- unplug and replug: the tray turns disconnected, then connected again within about 4 s
at 17500
shot tray_unplugged
[ "$(count tray_unplugged 200x32+824+0 'rgb(30,160,60)')" -lt "$green" ] || fail "the tray still shows connected"
[ "$(count tray_unplugged 200x32+824+0 'rgb(200,30,30)')" -gt 5 ] || fail "the tray does not show disconnected"
at 20000
poll 4500 'shot tray_replugged; [ "$(count tray_replugged 200x32+824+0 "rgb(30,160,60)")" -ge "$green" ]' ||
  fail "no reconnect"
echo "replug: connected again $(( $(now_ms) - t0 - 20000 )) ms after it"

echo "memory: the running server's resident set: $(awk '/^VmRSS/ { print $2, $3 }' "/proc/$srv/status")"

# --- the tray menu in German, then the calibration display
at 24500
xdotool mousemove 1012 16 click 3
sleep 0.8
shot tray_menu_german
xdotool key Escape
sleep 0.5
xdotool mousemove 1012 16 click 3
sleep 0.8
# The menu opens at the cursor, moved left to fit: rows of 22 pixels from y 16. A click, not a key:
# the key's release would reach the calibration display and cancel it.
xdotool mousemove 900 116 sleep 0.3 click 1   # Kalibrieren
sleep 1
shot calibration
# Black over the whole screen, the first target's cross and circles white around (100, 100).
[ "$(pixel calibration 60 50)" = 000000 ] && [ "$(pixel calibration 1000 700)" = 000000 ] ||
  fail "the calibration display is not black"
[ "$(pixel calibration 100 100)" = FFFFFF ] || fail "no cross at the first target"
white=$(count calibration 60x60+70+70 'rgb(255,255,255)')
[ "$white" -gt 150 ] || fail "no first target ($white white pixels)"
[ "$(count calibration 1024x768+0+0 'rgb(255,255,255)')" -lt $((white + 2000)) ] || fail "white beyond the target and its text"
xdotool key Escape
sleep 0.5
shot calibration_cancelled
[ "$(pixel calibration_cancelled 60 50)" = FFFFFF ] || fail "the key did not cancel the calibration"

# --- messages of other programs: ClientMessages to the window titled "QVX_Server"
"$poster" QVX_Server 0x07F4 0 || fail "no window titled QVX_Server"   # calibration adjust 0: calibrate
poll 3000 'shot calibration_by_message; [ "$(pixel calibration_by_message 100 100)" = FFFFFF ]' ||
  fail "the adjust message did not start a calibration"
[ "$(pixel calibration_by_message 60 50)" = 000000 ] || fail "the adjust message's calibration is not black"
xdotool key Escape
sleep 0.5
# --- qvx_server --command: on X11 the same ClientMessage (another runtime folder: not the channel)
mkdir -p "$dir/elsewhere"
chmod 700 "$dir/elsewhere"
XDG_RUNTIME_DIR="$dir/elsewhere" "$dir/prog/qvx_server" --command calibrate || fail "--command calibrate found no copy"
poll 3000 'shot calibration_by_command; [ "$(pixel calibration_by_command 100 100)" = FFFFFF ]' ||
  fail "--command calibrate did not start a calibration"
xdotool key Escape
sleep 0.5
"$poster" QVX_Server 0x0111 32769   # WM_COMMAND 32769: the right click toggled, with the screen notice
poll 2000 'shot notice; [ "$(count notice 1024x30+0+738 "rgb(255,0,0)")" -gt 20 ]' || fail "no screen notice"
[ "$(count notice 1024x30+0+738 'rgb(255,0,0)')" -lt 2000 ] || fail "the notice is not text alone"
sleep 2.5
shot notice_gone
[ "$(count notice_gone 1024x30+0+738 'rgb(255,0,0)')" -eq 0 ] || fail "the notice stayed beyond 2 s"

# --- SIGHUP reloads the settings: with the right click off, the next still pen gives none
printf '[QVX_Server]\nRightClick=0\nDevicePath=%s\n' "$dir/board.sock" >"$dir/settings.ini"
kill -HUP "$srv"
lines=$(wc -l <"$dir/log")
at 38000
after_reload() { tail -n +"$((lines + 1))" "$dir/log" | grep -q "$1"; }
poll 3000 'after_reload "^release 1 512 575\$"' || fail "no click of the still pen after the reload"
sleep 0.3  # a right click would follow the left up at once
after_reload '^press 3 ' && fail "a right click after the reload"

# --- a second copy ends at once
second=$(now_ms)
(run_server) >/dev/null 2>&1 || true
[ $(( $(now_ms) - second )) -lt 1000 ] || fail "the second copy did not end at once"
kill -0 "$srv" || fail "the first copy ended"

# --- the menu's Exit ends it within a second
xdotool mousemove 1012 16 click 3
sleep 0.8
asked=$(now_ms)
xdotool mousemove 900 162 sleep 0.3 click 1   # Beenden
poll 1500 '! kill -0 "$srv" 2>/dev/null' || fail "Exit did not end the server"
echo "exit: the server ended $(( $(now_ms) - asked )) ms after the menu's Exit"
wait "$srv" || fail "the server's exit status"

# --- SIGTERM with the pen down: the button is released and the server ends within a second
{
  echo "extent 4096 4096"
  t=0; while [ $t -lt 3000 ]; do echo "at $t"; echo "release"; t=$((t + 400)); done
  echo "at 3000"; echo "touch 3072 1024"; echo "touch 3073 1024"; echo "hold 3073 1024 20000 every 20"
} >"$dir/board2"
"$boardsim" --listen "$dir/board2.sock" "$dir/board2" >"$dir/sim2.out" 2>&1 &
end_at_exit $!
poll 5000 '[ -S "$dir/board2.sock" ]' || fail "the second simulator did not start"
printf '[QVX_Server]\nRightClick=0\nDevicePath=%s\n' "$dir/board2.sock" >"$dir/settings.ini"
lines=$(wc -l <"$dir/log")
run_server >"$dir/out" 2>"$dir/err" &
srv=$!
end_at_exit "$srv"
# The start-up box comes again while no calibration was saved; the logger's window must not hide it.
if poll 3000 'xdotool search --onlyvisible --name "^Server\$" >/dev/null 2>&1'; then
  box=$(xdotool search --onlyvisible --name '^Server$' | head -1)
  xdotool windowraise "$box"
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)); sleep 0.2; xdotool key Return
fi
xdotool mousemove 10 700
pressed() { tail -n +"$((lines + 1))" "$dir/log" | grep -q '^press 1 768 191$'; }
poll 8000 pressed || fail "the pen did not press"
asked=$(now_ms)
kill -TERM "$srv"
poll 1000 '! kill -0 "$srv" 2>/dev/null' || fail "SIGTERM did not end the server within a second"
echo "sigterm: the server ended $(( $(now_ms) - asked )) ms after SIGTERM"
wait "$srv" || fail "the server's exit status after SIGTERM"
tail -n +"$((lines + 1))" "$dir/log" | grep -q '^release 1 768 191$' || fail "the button was left down"
echo "desktop end to end: all checks passed"
