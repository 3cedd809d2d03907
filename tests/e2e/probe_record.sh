#!/bin/sh
# The probe records what the simulator sends while it plays SCRIPT; the record, played by the
# replay, must give the same mouse and key events as SCRIPT itself (their values; their times may
# differ by the real clock's jitter).
# usage: probe_record.sh BOARDSIM PROBE REPLAY SCRIPT
set -eu
boardsim=$1 probe=$2 replay=$3 script=$4
dir=$(mktemp -d)
trap 'kill "$sim" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$dir"' EXIT
"$boardsim" --listen "$dir/board.sock" "$script" &
sim=$!
while [ ! -S "$dir/board.sock" ]; do sleep 0.05; done
"$probe" --device "$dir/board.sock" --seconds 4.5 --record "$dir/record.board" >"$dir/probe.out"
events() { "$replay" "$1" | cut -d' ' -f2- | grep -E '^(mouse|key|shortcut) '; }
events "$script" >"$dir/expected"
events "$dir/record.board" >"$dir/actual"
[ -s "$dir/expected" ] || { echo "the script gave no events"; exit 1; }
diff -u "$dir/expected" "$dir/actual"
# A record that cannot be written (a full disk) fails with the reason, not with status 0.
status=0
"$probe" --device "$dir/board.sock" --seconds 2 --record /dev/full >/dev/null 2>"$dir/full.err" || status=$?
[ "$status" -eq 1 ] && grep -q "cannot write /dev/full: No space left on device" "$dir/full.err" ||
  { echo "recording to /dev/full ended with status $status: $(cat "$dir/full.err")"; exit 1; }
echo "the record replays to the script's $(wc -l <"$dir/expected") events; a full disk fails it"
