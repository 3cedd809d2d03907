#!/bin/sh
# End to end on Linux: the simulator plays SCRIPT, the real qvx_server (worker thread, real clock,
# device layer, settings file, log input sink) runs against it. Once the worker has ended, the
# server is asked to exit; its events, without their times, up to the worker's end must equal
# EXPECTED. The hold indicator's paints are left out: they run on the UI thread, in no fixed order
# with the worker's events. The server gets a home, documents and runtime folder of its own.
# usage: server_e2e.sh BOARDSIM SERVER SCRIPT EXPECTED
set -eu
boardsim=$1 server=$2 script=$3 expected=$4
dir=$(mktemp -d)
trap 'kill "$sim" "$srv" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$dir"' EXIT

"$boardsim" --listen "$dir/board.sock" "$script" &
sim=$!
while [ ! -S "$dir/board.sock" ]; do sleep 0.05; done
printf '[QVX_Server]\nDevicePath=%s\n' "$dir/board.sock" >"$dir/settings.ini"
mkdir -p "$dir/home/Documents" "$dir/runtime"
chmod 700 "$dir/runtime"
HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" \
  "$server" --settings "$dir/settings.ini" >"$dir/out" &
srv=$!

# The worker gives up 2000 ms after the board went away; allow a slow machine ten times that.
tries=0
until grep -q ' state 0$' "$dir/out"; do
  tries=$((tries + 1))
  [ "$tries" -lt 200 ] || { echo "the worker never ended:"; cat "$dir/out"; exit 1; }
  sleep 0.1
done
kill -TERM "$srv"
wait "$srv"
# Up to the tray's disconnected state after the worker's end; later reconnect attempts vary in number.
cut -d' ' -f2- "$dir/out" | grep -v '^indicator ' | awk '{ print } /^state 0$/ { getline; print; exit }' >"$dir/events"
diff -u "$expected" "$dir/events" && echo "server events match $expected"
