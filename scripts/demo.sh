#!/bin/sh
# The main job: build the Linux programs, play the demonstration board on the simulator, and run
# qvx_server against it. With no display the server injects into its log sink, which prints each
# event it would inject (time in ms, then the event).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh demo
cmake --preset native >/dev/null
cmake --build --preset native --target qvx_boardsim qvx_server

dir=$(mktemp -d)
trap 'kill "$sim" "$server" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$dir"' EXIT
build/native/tools/boardsim/qvx_boardsim --listen "$dir/board.sock" "${1:-demo/server.board}" &
sim=$!
while [ ! -S "$dir/board.sock" ]; do
  kill -0 "$sim" 2>/dev/null || exit 1
  sleep 0.05
done
{ cat demo/server.ini; echo "DevicePath=$dir/board.sock"; } >"$dir/settings.ini"
# Without a display even in a desktop session: the server prints, and injects nothing into it.
DISPLAY= WAYLAND_DISPLAY= build/native/server/qvx_server --settings "$dir/settings.ini" &
server=$!
sleep "${DEMO_SECONDS:-6}"
kill -TERM "$server"   # the Exit command: the worker stops and the server ends
wait "$server"
