#!/bin/sh
# The single-instance lock where XDG_RUNTIME_DIR is unset and another user already holds the name
# /tmp/qvx_server-UID: the server takes a folder of its own in the user's cache folder, so a second
# copy still sees the first (it says so, with the first's pid, and ends with status 0); with no such
# folder either it refuses to start (status 1) and names the folders. The server runs as a user of
# the test's own, so the test needs root (setpriv); elsewhere it is skipped. The path in /tmp is the
# one the program uses whatever TMPDIR says, so the test must make that very folder.
# usage: lock_fallback.sh SERVER
set -u
server=$1
[ "$(id -u)" -eq 0 ] || { echo "skipped: running the server as another user needs root"; exit 77; }
command -v setpriv >/dev/null 2>&1 || { echo "skipped: setpriv is not installed"; exit 77; }
uid=47000
while getent passwd "$uid" >/dev/null || [ -e "/tmp/qvx_server-$uid" ]; do uid=$((uid + 1)); done
taken=/tmp/qvx_server-$uid
dir=$(mktemp -d)
first=""
trap '[ -z "$first" ] || kill -KILL "$first" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir" "$taken"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -m 0700 "$taken"  # root's: another user's for the test's user
chmod 755 "$dir"
home=$dir/home
mkdir "$home"
chown "$uid:$uid" "$home"
printf '[QVX_Server]\nDevicePath=%s/no-board.sock\n' "$dir" >"$dir/settings.ini"
chmod 644 "$dir/settings.ini"
as_user() {  # in a subshell of its own: the server takes its process
  exec setpriv --reuid="$uid" --regid="$uid" --clear-groups env -i HOME="$home" PATH="$PATH" \
    "$server" --settings "$dir/settings.ini" "$@"
}

as_user >"$dir/out1" 2>"$dir/err1" &
first=$!
lock=$home/.cache/qvx_server-$(hostname)/qvx_server.lock
i=0
until [ -s "$lock" ]; do
  i=$((i + 1))
  [ "$i" -lt 30 ] || { fail "no lock in the cache folder within 3 s: $(cat "$dir/err1")"; break; }
  sleep 0.1
done
[ "$(stat -c '%a %u' "$(dirname "$lock")" 2>/dev/null)" = "700 $uid" ] || fail "the lock's folder is not the user's alone"

timeout -s KILL 3 setpriv --reuid="$uid" --regid="$uid" --clear-groups env -i HOME="$home" PATH="$PATH" \
  "$server" --settings "$dir/settings.ini" >"$dir/out2" 2>"$dir/err2"
status=$?
[ "$status" -eq 0 ] || fail "the second copy ended with status $status (want 0 at once)"
grep -qx "qvx_server: another copy runs (pid $first)" "$dir/err2" || fail "the second copy said: $(cat "$dir/err2")"
kill -TERM "$first"
wait "$first"
first=""

# A cache folder of another user's is no place to trust either: no copy runs.
rm -rf "$home/.cache"
mkdir -m 0755 "$home/.cache"
timeout -s KILL 3 setpriv --reuid="$uid" --regid="$uid" --clear-groups env -i HOME="$home" PATH="$PATH" \
  "$server" --settings "$dir/settings.ini" >"$dir/out3" 2>"$dir/err3"
status=$?
[ "$status" -eq 1 ] || fail "with no private folder the server ended with status $status (want 1)"
grep -qF "$taken: it belongs to another user" "$dir/err3" || fail "the refusal named no /tmp folder: $(cat "$dir/err3")"
grep -qF "$home/.cache: it belongs to another user" "$dir/err3" || fail "the refusal named no cache folder: $(cat "$dir/err3")"

[ "$failures" -eq 0 ] && echo "one copy runs without a runtime folder too"
exit "$failures"
