#!/bin/sh
# The main job: build the Linux programs, play the demonstration board on the simulator, and let the
# probe connect to it and print the decoded pen samples.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh demo
cmake --preset native >/dev/null
cmake --build --preset native --target qvx_boardsim qvx_probe

dir=$(mktemp -d)
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -rf "$dir"' EXIT
build/native/tools/boardsim/qvx_boardsim --listen "$dir/board.sock" "${1:-demo/demo.board}" &
sim=$!
while [ ! -S "$dir/board.sock" ]; do
  kill -0 "$sim" 2>/dev/null || exit 1
  sleep 0.05
done
build/native/tools/probe/qvx_probe --device "$dir/board.sock" --seconds "${DEMO_SECONDS:-2}"
