#!/bin/sh
# A button the server pressed through XTest and never let go, because the server was killed (kill -9)
# mid-press, is released by the next server at its start: a test X client sees the release.
# usage: xtest_release.sh SERVER BOARDSIM LOGGER
# Exits 77 (skipped) when a tool of the display is missing.
set -eu
server=$1 boardsim=$2 logger=$3
command -v Xvfb >/dev/null 2>&1 || { echo "skipped: Xvfb is not installed"; exit 77; }
. "$(dirname "$0")/../support/desktop.sh"
make_temp_dir
dir=$temp_dir
fail() { echo "FAILED: $*"; echo "--- server stderr"; cat "$dir/err" "$dir/err2" 2>/dev/null || true
  echo "--- logger"; cat "$dir/log" 2>/dev/null || true; exit 1; }
logged() { grep -q "^$1" "$dir/log"; }

start_display 1024x768 || fail "Xvfb did not start"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
mkdir -p "$dir/home/Documents" "$dir/runtime"
chmod 700 "$dir/runtime"
"$logger" 0 0 1024 768 >"$dir/log" &
end_at_exit $!
poll 3000 'logged ready' || fail "the logger did not start"

# A pen that comes down and stays: the server presses the left button and holds it.
printf 'extent 4096 4096\nat 1000\ntouch 2048 2048\ntouch 2049 2048\nhold 2049 2048 60000 every 20\n' >"$dir/board"
"$boardsim" --listen "$dir/board.sock" "$dir/board" >/dev/null 2>&1 &
end_at_exit $!
poll 5000 '[ -S "$dir/board.sock" ]' || fail "the simulator did not start"
printf '[QVX_Server]\nDevicePath=%s\n' "$dir/board.sock" >"$dir/settings.ini"
run_server() {
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" QT_QPA_PLATFORM=xcb \
    exec "$server" --input xtest --settings "$dir/settings.ini" "$@"
}
run_server >/dev/null 2>"$dir/err" &
srv=$!
end_at_exit "$srv"
poll 8000 'logged "press 1"' || fail "the pen never pressed the button"
kill -KILL "$srv"
wait "$srv" 2>/dev/null || true
sleep 0.3
logged "release 1" && fail "the button was released although the server was killed"

# The next start lets the button go, before it has any board. It runs as in a Wayland session with
# XWayland (a Wayland socket named, the X display there): its windows go through X; with no tray
# host and no session bus it says once that there is no tray, and goes on.
printf '[QVX_Server]\nDevicePath=%s\n' "$dir/none.sock" >"$dir/settings.ini"
(unset QT_QPA_PLATFORM; HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" \
  WAYLAND_DISPLAY=wayland-qvx-none exec "$server" --input xtest --settings "$dir/settings.ini" --verbose) \
  >/dev/null 2>"$dir/err2" &
srv=$!
end_at_exit "$srv"
poll 5000 'logged "release 1"' || fail "the next server did not release the button"
grep -q "xtest: button 1 was left down: released" "$dir/err2" || fail "the release was not logged"
[ "$(grep -c '^release' "$dir/log")" -eq 1 ] || fail "more than the one button was released"
grep -q "^qvx_server: windows: XWayland ($DISPLAY)" "$dir/err2" || fail "the windows' platform was not named"
[ "$(grep -c '^qvx_server: tray: no StatusNotifierItem watcher and no X tray' "$dir/err2")" -eq 1 ] ||
  fail "the missing tray was not named once"

# qvx_server --command exit ends it through its window's ClientMessage (another runtime folder: not
# the command channel).
mkdir -p "$dir/elsewhere"
chmod 700 "$dir/elsewhere"
XDG_RUNTIME_DIR="$dir/elsewhere" "$server" --command exit || fail "--command exit found no copy"
poll 3000 '! kill -0 "$srv" 2>/dev/null' || fail "--command exit did not end the server"
wait "$srv" || fail "the server's exit status after --command exit"
echo "a button a killed server left down is released at the next start; --command exit ends the server"
