#!/bin/sh
# The settings program end to end under Xvfb: the real qvx_server in its Qt tray (trayer as the tray
# host) against the simulator; the tray menu's Setting item starts Setting/qvx_server_setting beside
# it, in German from the language file; its controls turn the right click off (a bad value first is
# refused, the file unchanged); the settings file then holds RightClick=0 with everything else kept,
# the server read it again on SIGHUP, and a held pen gives no right click any more. "Open log folder"
# on the Advanced page hands xdg-open the folder of the server's --log-file. Screenshots in ARTIFACTS.
# usage: setting_e2e.sh SERVER SETTING BOARDSIM LANGUAGE_UTF8 ARTIFACTS
# Exits 77 (skipped) when a tool of the display is missing.
set -eu
server=$1 setting=$2 boardsim=$3 language=$4 artifacts=$5
. "$(dirname "$0")/../support/desktop.sh"
require_tools Xvfb trayer xdotool import convert xwininfo iconv cmp
mkdir -p "$artifacts"
make_temp_dir
dir=$temp_dir
fail() { echo "FAILED: $*"; echo "--- server stdout"; cat "$dir/out" 2>/dev/null || true
  echo "--- server stderr"; cat "$dir/err" 2>/dev/null || true; echo "--- settings file"; cat "$ini" 2>/dev/null || true
  exit 1; }
# The effect log's right button presses (MOUSEEVENTF_RIGHTDOWN, 0x0008, in the flags).
right_presses() { grep -cE '^[0-9]+ mouse [0-9A-F]{3}[89A-F] ' "$dir/out" || true; }
left_releases() { grep -cE '^[0-9]+ mouse [0-9A-F]{3}[4567CDEF] ' "$dir/out" || true; }
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }

# --- the display, the tray host
start_display 1024x768 || fail "Xvfb did not start"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY  # no D-Bus session: Qt docks an XEmbed icon
start_tray_host 200 32 || fail "no tray host"
sleep 0.3

# --- the server's folder: the server, the settings program in Setting/, the German language file in
# its code page (1252); the user's settings file on the server's search path, with a key and a
# section of someone else's
mkdir -p "$dir/prog/Setting" "$dir/home/Documents" "$dir/home/.config/qvx" "$dir/runtime"
chmod 700 "$dir/runtime"
cp "$server" "$dir/prog/qvx_server"
cp "$setting" "$dir/prog/Setting/qvx_server_setting"
iconv -f UTF-8 -t CP1252 "$language" >"$dir/prog/Deutsch.lng"
ini="$dir/home/.config/qvx/QVX_Server.ini"
mkdir -p "$dir/bin" "$dir/logs"
printf '#!/bin/sh\nprintf "%%s" "$1" >"%s/xdg-open.args"\n' "$dir" >"$dir/bin/xdg-open"
chmod +x "$dir/bin/xdg-open"
printf '[Other]\nkept=yes\n[QVX_Server]\nRightClick=1\nDevicePath=%s\nNote=the technician'"'"'s\n' "$dir/board.sock" >"$ini"

# --- the board: kept alive with release reports every 400 ms; a pen held still at 3 s
board() { # HOLD_AT: the board's script
  echo "extent 4096 4096"
  t=0; while [ "$t" -lt "$1" ]; do echo "at $t"; echo "release"; t=$((t + 400)); done
  echo "at $1"; echo "touch 2048 2048"; echo "touch 2049 2048"; echo "hold 2049 2048 2500 every 20"
  echo "release"; echo "release"
  t=$(($1 + 2800)); while [ "$t" -lt 300000 ]; do echo "at $t"; echo "release"; t=$((t + 400)); done
}
board 3000 >"$dir/board1"
"$boardsim" --listen "$dir/board.sock" "$dir/board1" >"$dir/sim.out" 2>&1 &
sim=$!
end_at_exit "$sim"
poll 5000 '[ -S "$dir/board.sock" ]' || fail "the simulator did not start"

HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_CONFIG_DIRS="$dir/none" XDG_RUNTIME_DIR="$dir/runtime" \
  LANG=de_DE.UTF-8 LC_ALL= LC_MESSAGES= QT_QPA_PLATFORM=xcb \
  PATH="$dir/bin:$PATH" "$dir/prog/qvx_server" --input log --verbose --log-file "$dir/logs/qvx_server.log" \
  >"$dir/out" 2>"$dir/err" &
srv=$!
end_at_exit "$srv"
docked() { xwininfo -root -tree | awk '/"panel"/ { p = 1 } p && /"qvx_server": \("qvx_server"/ { f = 1 } END { exit !f }'; }
poll 10000 docked || fail "no tray icon"
# The start-up box (no calibration yet), closed as a user would.
poll 10000 '[ -n "$(window_named Server)" ]' || fail "no start-up box"
box=$(window_named Server)
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)); sleep 0.2; xdotool key Return
poll 3000 '[ -z "$(window_named Server)" ]' || fail "the start-up box did not close"

# --- before: the held pen is a right click
poll 10000 '[ "$(right_presses)" -ge 1 ]' || fail "no right click before the settings changed"
before=$(right_presses)

# --- the tray menu's Setting item ("Einstellungen", the fourth row of 22 pixels from y 16)
xdotool mousemove 1012 16 click 3
sleep 0.8
shot() { import -window "${2:-root}" "$artifacts/$1.png"; }
shot tray_menu
xdotool mousemove 900 93 sleep 0.3 click 1
title="Einstellungen der Tafel"
poll 10000 '[ -n "$(window_named "$title")" ]' || fail "no settings window"
dialog=$(window_named "$title")
[ "$(readlink "/proc/$(xdotool getwindowpid "$dialog")/exe")" = "$dir/prog/Setting/qvx_server_setting" ] ||
  fail "the window is not the settings program beside the server"
sleep 0.5
shot settings_opened "$dialog"

# --- its controls, by the keyboard: the tab bar has the focus; Right opens the page "Rechtsklick",
# Tab reaches its first control, the check box "Rechtsklick durch Halten", and Space clears it
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 8))
sleep 0.2
xdotool key Right; sleep 0.2
xdotool key Tab; sleep 0.2
xdotool key space; sleep 0.2
# A bad value first: "Haltezeit" takes whole numbers; OK then saves nothing and says why.
cp "$ini" "$dir/ini.before"
xdotool key Tab ctrl+a; xdotool type --delay 20 "abc"; sleep 0.3
shot settings_error "$dialog"
xdotool key Return; sleep 0.5
[ -n "$(window_named "$title")" ] || fail "OK closed the window with a bad value"
cmp -s "$ini" "$dir/ini.before" || fail "a bad value changed the settings file"
shot settings_refused "$dialog"
xdotool key ctrl+a; xdotool type --delay 20 "1000"; sleep 0.3
shot settings_linux "$dialog"
# The Advanced page's "Open log folder" (Alt+L) opens the folder of the server's --log-file, through
# the desktop's xdg-open (here one of the test's own, which notes what it was given).
xdotool key ctrl+Tab; sleep 0.2; xdotool key ctrl+Tab; sleep 0.2; xdotool key ctrl+Tab; sleep 0.3
xdotool key alt+l
poll 5000 '[ -s "$dir/xdg-open.args" ]' || fail "Open log folder started no xdg-open"
[ "$(cat "$dir/xdg-open.args")" = "$dir/logs" ] || fail "xdg-open was given $(cat "$dir/xdg-open.args"), not $dir/logs"
sleep 0.3
shot settings_advanced "$dialog"
xdotool key Return
poll 5000 '[ -z "$(window_named "$title")" ]' || fail "OK did not close the settings window"

# --- the file holds the change and everything else as it was
stored() { tr -d '\r' <"$ini" | grep -qx "$1"; }
stored 'RightClick=0' || fail "the settings file does not hold RightClick=0"
stored 'kept=yes' && stored "Note=the technician's" && stored "DevicePath=$dir/board.sock" ||
  fail "the settings file lost what it held"
! tr -d '\r' <"$ini" | grep -q '^RightClick_Delayvalue=' || fail "an unchanged value was written"
# The server read it again on SIGHUP.
poll 3000 'grep -q "settings read again: right click off" "$dir/err"' || fail "the server did not read the settings again"

# --- after: the board comes again (a new simulator on the same path), the held pen is no right click
kill "$sim"
wait "$sim" 2>/dev/null || true
connections=$(grep -c "connect: connected" "$dir/err" || true)
releases=$(left_releases)
board 2000 >"$dir/board2"
"$boardsim" --listen "$dir/board.sock" "$dir/board2" >"$dir/sim2.out" 2>&1 &
end_at_exit $!
poll 10000 '[ "$(grep -c "connect: connected" "$dir/err")" -gt "$connections" ]' || fail "the server did not reconnect"
poll 8000 '[ "$(left_releases)" -gt "$releases" ]' || fail "the held pen gave no click after the change"
sleep 0.3  # a right click would follow the left up at once
[ "$(right_presses)" -eq "$before" ] || fail "a right click after the settings turned it off"
kill -0 "$srv" || fail "the server ended"
# SIGTERM is the Exit command: it ends while its display is still there.
kill -TERM "$srv"
poll 20000 '! kill -0 "$srv" 2>/dev/null' || fail "the server did not end on SIGTERM"
echo "settings program end to end: all checks passed"
