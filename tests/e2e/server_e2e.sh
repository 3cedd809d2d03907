#!/bin/sh
# End to end on Linux: the simulator plays SCRIPT, the real qvx_server (worker thread, real clock,
# device layer, settings file, log input sink) runs against it. Once a worker has ended ENDS times
# (default 1), the server is asked to exit; its events, without their times, up to that end must
# equal EXPECTED. The hold indicator's paints are left out: they run on the UI thread, in no fixed order
# with the worker's events. The server gets a home, documents and runtime folder of its own.
# usage: server_e2e.sh BOARDSIM SERVER SCRIPT EXPECTED [ENDS]
set -eu
boardsim=$1 server=$2 script=$3 expected=$4 ends=${5:-1}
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

# A worker gives up 2000 ms after the board went quiet; allow a slow machine ten times that for each.
tries=0
until [ "$(grep -c ' state 0$' "$dir/out")" -ge "$ends" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt $((200 * ends)) ] || { echo "the worker never ended:"; cat "$dir/out"; exit 1; }
  sleep 0.1
done
kill -TERM "$srv"
wait "$srv"
# Up to the tray's disconnected state after the worker's end; later reconnect attempts vary in number.
cut -d' ' -f2- "$dir/out" | grep -v '^indicator ' |
  awk -v ends="$ends" '{ print } /^state 0$/ && ++seen == ends { getline; print; exit }' >"$dir/events"
diff -u "$expected" "$dir/events" && echo "server events match $expected"
