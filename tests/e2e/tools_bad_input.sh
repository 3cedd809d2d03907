#!/bin/sh
# The tools refuse what a new user might give them by mistake, with a message and exit status 1
# (bad input) or 2 (bad usage), instead of running on it.
# usage: tools_bad_input.sh BOARDSIM REPLAY SCRIPT PROBE [SERVER]
set -u
boardsim=$1 replay=$2 script=$3 probe=$4 server=${5:-}
dir=$(mktemp -d)
trap 'kill "$sim" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
failures=0

expect() {  # STATUS MESSAGE COMMAND...
  status=$1 message=$2
  shift 2
  "$@" >"$dir/out" 2>&1
  actual=$?
  if [ "$actual" -ne "$status" ] || ! grep -qF -- "$message" "$dir/out"; then
    echo "FAIL: $* gave status $actual (want $status, with \"$message\"):"
    cat "$dir/out"
    failures=$((failures + 1))
  fi
}

expect 1 "cannot read $dir: it is a folder" "$replay" "$dir"
expect 1 "cannot read $dir: it is a folder" "$boardsim" --listen "$dir/a.sock" "$dir"
expect 1 "cannot read $dir/none" "$replay" "$dir/none"
expect 1 "cannot listen on $dir/missing/x.sock: its folder is missing" "$boardsim" --listen "$dir/missing/x.sock" "$script"
expect 2 "usage:" "$replay" --tail 9223372036854775807 "$script"
expect 2 "usage:" "$replay" --tail 2592000001 "$script"
expect 2 "bad value for --npos: 0" "$probe" --npos 0
expect 2 "bad value for --npos: 9" "$probe" --npos 9
expect 2 "bad value for --seconds: 1e400" "$probe" --seconds 1e400
expect 2 "bad value for --seconds: 2592001" "$probe" --seconds 2592001

# A regular file named as the device is not the board, and the handshake never reaches it.
printf 'notes\n' >"$dir/notes.txt"
expect 1 "connect failed: $dir/notes.txt is a file or a folder, not the board's device" \
  "$probe" --device "$dir/notes.txt" --seconds 1
[ "$(cat "$dir/notes.txt")" = notes ] || { echo "FAIL: the probe wrote into a file"; failures=$((failures + 1)); }
expect 1 "connect failed: $dir/none: no such device" "$probe" --device "$dir/none" --seconds 1

# A settings file named on the server's command line must be there: a missing one or a folder is an
# error, not a start on the defaults.
if [ -n "$server" ]; then
  expect 2 "cannot read the settings file $dir/none.ini" "$server" --settings "$dir/none.ini"
  expect 2 "cannot read the settings file $dir" "$server" --settings "$dir"
fi

# A second simulator on the path of one that runs leaves that one's socket alone.
"$boardsim" --listen "$dir/b.sock" "$script" &
sim=$!
while [ ! -S "$dir/b.sock" ]; do sleep 0.05; done
expect 1 "another simulator listens on $dir/b.sock" "$boardsim" --listen "$dir/b.sock" "$script"
[ -S "$dir/b.sock" ] || { echo "FAIL: the running simulator's socket is gone"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "the tools refuse bad input"
exit "$failures"
