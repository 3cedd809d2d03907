#!/bin/sh
# The debug log on Linux: qvx_server --verbose against the simulator logs, each line with its time in
# ms, the connection's steps and replies, the RunState change, the worker's iterations and a tap's
# injected events on standard error, and nothing of it goes to standard output; without the switch
# it logs nothing; QVX_LOG=debug turns it on for the probe.
# usage: server_verbose.sh BOARDSIM SERVER PROBE SCRIPT
set -eu
boardsim=$1 server=$2 probe=$3 script=$4
dir=$(mktemp -d)
sim="" srv=""
trap 'kill $sim $srv 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$dir"' EXIT
failures=0

fail() {
  echo "FAIL: $1:"
  cat "$2"
  failures=$((failures + 1))
}

# RUN OPTIONS...: the server against a fresh simulator until the tap's release is injected.
run_server() {
  # A previous run's tap must not be taken for this one's.
  rm -f "$dir/board.sock" "$dir/out" "$dir/err"
  "$boardsim" --listen "$dir/board.sock" "$script" &
  sim=$!
  while [ ! -S "$dir/board.sock" ]; do sleep 0.05; done
  printf '[QVX_Server]\nDevicePath=%s\n' "$dir/board.sock" >"$dir/settings.ini"
  mkdir -p "$dir/home/Documents" "$dir/runtime"
  chmod 700 "$dir/runtime"
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" DISPLAY= WAYLAND_DISPLAY= \
    "$server" --settings "$dir/settings.ini" "$@" >"$dir/out" 2>"$dir/err" &
  srv=$!
  tries=0
  until grep -q ' mouse 8005 ' "$dir/out" 2>/dev/null; do  # the left button's release
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { fail "no tap within 30 s" "$dir/out"; break; }
    sleep 0.1
  done
  kill -TERM "$srv"
  wait "$srv" || true
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  sim="" srv=""
}

run_server --verbose
for want in 'connect: opening the device' 'command B8 1B' 'reply 88 1B' 'connect: connected, extent ' 'state 2' \
  'worker: status B6 -> tail, pressed' 'inject mouse 8003 ' 'inject mouse 8005 '; do
  grep -Eq "^[0-9]+\.[0-9]{3} $want" "$dir/err" || fail "--verbose logged no \"$want\" with its time" "$dir/err"
done
# The log's lines are in the order they happened: the connection before the tap's press and release.
order=$(grep -Eo 'connect: connected|inject mouse 800[35]' "$dir/err" | uniq | tr '\n' ,)
case $order in
  "connect: connected,inject mouse 8003,"*"inject mouse 8005,"*) ;;
  *) fail "the log's order is $order" "$dir/err" ;;
esac
! grep -q 'inject \|connect: ' "$dir/out" || fail "the log went to standard output" "$dir/out"

run_server
! grep -q 'inject \|connect: \|reply \|worker: ' "$dir/err" || fail "the log is on without the switch" "$dir/err"

"$boardsim" --listen "$dir/board.sock" "$script" &
sim=$!
while [ ! -S "$dir/board.sock" ]; do sleep 0.05; done
QVX_LOG=debug "$probe" --device "$dir/board.sock" --count 1 >"$dir/out" 2>"$dir/err" || fail "the probe failed" "$dir/out"
grep -Eq '^[0-9]+\.[0-9]{3} connect: connected' "$dir/err" || fail "QVX_LOG=debug logged no connection" "$dir/err"

[ "$failures" -eq 0 ] && echo "the debug log shows the connection and a tap"
exit "$failures"
