# Sourced by the Windows end-to-end scripts: Wine programs run in the test's prefix without Wine's
# services holding our output open, a poll for a condition, and the end of everything started.
# The script sets WINEPREFIX and HOME first, and wine_log: the folder for Wine's own output.
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
# Wine programs never write to our stdout: its services would keep it open after the test.
wine_bg() { wine "$@" </dev/null >>"$wine_log/wine.out" 2>&1 & pids="$pids $!"; last_pid=$!; }
# Their console output ends its lines in CR LF.
wine_fg() {
  status=0
  wine "$@" </dev/null >"$wine_log/fg.out" 2>>"$wine_log/wine.out" || status=$?
  tr -d '\r' <"$wine_log/fg.out"
  return "$status"
}
wait_for() {  # SECONDS COMMAND...: polls the command every 0.1 s
  limit=$(( $1 * 10 )); shift
  i=0
  until "$@"; do
    i=$((i + 1))
    [ "$i" -lt "$limit" ] || return 1
    sleep 0.1
  done
}
ended() { ! kill -0 "$1" 2>/dev/null; }
