#!/bin/sh
# qvx_server --command against a running printing shell (no display: the command channel): calibrate
# starts a calibration in the running copy, exit ends it; an unknown name is bad usage and, with no
# copy running, the command fails.
# usage: server_command.sh BOARDSIM SERVER SCRIPT
set -eu
boardsim=$1 server=$2 script=$3
dir=$(mktemp -d)
sim="" srv=""
trap 'kill $sim $srv 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$dir"' EXIT
failures=0

fail() {
  echo "FAIL: $1:"
  cat "$2"
  failures=$((failures + 1))
}

mkdir -p "$dir/home/Documents" "$dir/runtime"
chmod 700 "$dir/runtime"
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" DISPLAY= WAYLAND_DISPLAY=

# wait_for PATTERN FILE WHAT: up to 30 s for a line of the server's output.
wait_for() {
  tries=0
  until grep -q "$1" "$2" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { fail "$3 within 30 s" "$2"; return 1; }
    sleep 0.1
  done
}

status=0
"$server" --command exit 2>"$dir/err" || status=$?
[ "$status" -eq 1 ] || fail "with no copy running --command exit gave $status, not 1" "$dir/err"
status=0
"$server" --command reboot 2>"$dir/err" || status=$?
[ "$status" -eq 2 ] || fail "--command reboot gave $status, not 2" "$dir/err"

"$boardsim" --listen "$dir/board.sock" "$script" &
sim=$!
while [ ! -S "$dir/board.sock" ]; do sleep 0.05; done
printf '[QVX_Server]\nDevicePath=%s\n' "$dir/board.sock" >"$dir/settings.ini"
"$server" --settings "$dir/settings.ini" >"$dir/out" 2>"$dir/err" &
srv=$!
# The tap's release: the board has connected, so Calibrate is open to the command.
wait_for ' mouse 8005 ' "$dir/out" "no tap" || true

! grep -q ' state 4$' "$dir/out" || fail "a calibration ran before the command" "$dir/out"
"$server" --command calibrate 2>"$dir/cmd" || fail "--command calibrate failed" "$dir/cmd"
# The printing shell draws no calibration screen: the run state's change to the first target shows it.
wait_for ' state 4$' "$dir/out" "--command calibrate started no calibration" || true
[ -S "$dir/runtime/qvx_server.command" ] || fail "no command socket beside the lock" "$dir/out"
mode=$(stat -c %a "$dir/runtime/qvx_server.command" 2>/dev/null || echo none)
[ "$mode" = 600 ] || fail "the command socket's mode is $mode, not 600" "$dir/out"

"$server" --command exit 2>"$dir/cmd" || fail "--command exit failed" "$dir/cmd"
tries=0
while kill -0 "$srv" 2>/dev/null; do
  tries=$((tries + 1))
  [ "$tries" -lt 100 ] || { fail "--command exit did not end the server within 10 s" "$dir/out"; break; }
  sleep 0.1
done
wait "$srv" 2>/dev/null || true
srv=""
tail -n 1 "$dir/out" | grep -q ' tray 0$' || fail "the server did not end by its Exit" "$dir/out"
[ ! -e "$dir/runtime/qvx_server.command" ] || fail "the ended server left its command socket" "$dir/out"

[ "$failures" -eq 0 ] && echo "--command calibrate and exit reach the running copy"
exit "$failures"
