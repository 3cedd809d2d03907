#!/bin/sh
# qvx_probe --accuracy against the simulator. The calibration file is the real calibration's: the
# replay calibrates a 1024x768 screen from touches at the board points (400, 400), (3696, 400),
# (3696, 3696) and (400, 3696) of a 4096 x 4096 board. On that map a pixel is 4 board units across
# and 3296 / 568 (about 5.8) down, and the screen's centre (512, 384) is the board's (2048, 2048).
# Touching those points gives no error; touching beside them gives the errors their offsets make.
# Then the time-out, the missing file (named, and the server's own under $HOME), a file the server
# would not use, no board, and the options' misuse.
# usage: probe_accuracy.sh BOARDSIM PROBE REPLAY
set -u
boardsim=$1 probe=$2 replay=$3
dir=$(mktemp -d)
sim=
trap '[ -n "$sim" ] && kill "$sim" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A board script touching each of the points on standard input ("X Y", one a line) for 150 ms,
# 350 ms apart from START (default 300) on.
touches() {
  t=${1:-300}
  while read -r x y; do
    printf 'at %d\nhold %d %d 150 every 5\nrelease\nrelease\n' "$t" "$x" "$y"
    t=$((t + 350))
  done
}

# NAME SCRIPT STATUS PROBE-ARGS...: the probe's run against the simulator playing SCRIPT must end
# with STATUS; its output is left in $dir/NAME.out and $dir/NAME.err. $probe_env, words of the form
# NAME=VALUE, is the probe's environment beside this one.
probe_env=
run() {
  name=$1 script=$2 want=$3
  shift 3
  rm -f "$dir/board.sock"
  "$boardsim" --listen "$dir/board.sock" "$script" &
  sim=$!
  while [ ! -S "$dir/board.sock" ]; do sleep 0.05; done
  # shellcheck disable=SC2086
  env $probe_env "$probe" --accuracy --device "$dir/board.sock" "$@" >"$dir/$name.out" 2>"$dir/$name.err"
  status=$?
  kill "$sim" 2>/dev/null
  wait "$sim" 2>/dev/null
  sim=
  [ "$status" -eq "$want" ] || fail "$name: status $status, want $want"
}

# NAME: the standard output of NAME's run must be standard input.
expect_out() {
  cat >"$dir/want"
  diff -u "$dir/want" "$dir/$1.out" >"$dir/diff" || {
    fail "$1's standard output differs:"
    cat "$dir/diff" "$dir/$1.err"
  }
}

# NAME LINE: LINE must be a line of NAME's standard error.
expect_err() {
  grep -qxF "$2" "$dir/$1.err" || {
    fail "$1's standard error lacks \"$2\":"
    cat "$dir/$1.err"
  }
}

cat >"$dir/calibrate.board" <<'EOF'
at 1000
command calibrate
at 1200
hold 400 400 100 every 5
wait 200
hold 3696 400 100 every 5
wait 200
hold 3696 3696 100 every 5
wait 200
hold 400 3696 100 every 5
EOF
"$replay" --cfg "$dir/qvx.cfg" --screen 1024x768 --tail 500 "$dir/calibrate.board" >"$dir/calibrate.out"
grep -q ' save$' "$dir/calibrate.out" && grep -q '^NPos=1' "$dir/qvx.cfg" || {
  echo "the replay made no calibration file:"
  cat "$dir/calibrate.out"
  exit 1
}

# The five points exactly, through the server's own file: the documents folder under $HOME.
mkdir -p "$dir/home/Documents/Velmora Files"
cp "$dir/qvx.cfg" "$dir/home/Documents/Velmora Files/qvx.cfg"
touches >"$dir/exact.board" <<'EOF'
400 400
3696 400
3696 3696
400 3696
2048 2048
EOF
probe_env="HOME=$dir/home XDG_CONFIG_HOME="
run exact "$dir/exact.board" 0
probe_env=
expect_out exact <<EOF
connect ok extent 4096 4096 ad 0 keys BA BA BA BA
calibration $dir/home/Documents/Velmora Files/qvx.cfg screen 1024x768
target 1 (100, 100): touched (100, 100), error 0.0 px
target 2 (924, 100): touched (924, 100), error 0.0 px
target 3 (924, 668): touched (924, 668), error 0.0 px
target 4 (100, 668): touched (100, 668), error 0.0 px
target 5 (512, 384): touched (512, 384), error 0.0 px
largest error 0.0 px
EOF
expect_err exact "target 1 of 5: touch the top left point at (100, 100) px, hold the pen still a moment and lift it"
expect_err exact "target 5 of 5: touch the centre point at (512, 384) px, hold the pen still a moment and lift it"

# Beside the points: (3, 4), (-10, 0), (0, 6) and (7, -7) pixels.
touches >"$dir/offset.board" <<'EOF'
400 400
3708 423
3656 3696
400 3731
2076 2007
EOF
run offset "$dir/offset.board" 0 --calibration "$dir/qvx.cfg"
expect_out offset <<EOF
connect ok extent 4096 4096 ad 0 keys BA BA BA BA
calibration $dir/qvx.cfg screen 1024x768
target 1 (100, 100): touched (100, 100), error 0.0 px
target 2 (924, 100): touched (927, 104), error 5.0 px
target 3 (924, 668): touched (914, 668), error 10.0 px
target 4 (100, 668): touched (100, 674), error 6.0 px
target 5 (512, 384): touched (519, 377), error 9.9 px
largest error 10.0 px
EOF

# A tap too short to count, the first target again, the second, then nothing: the third times out.
# Only the second's second release report comes while the third waits.
{
  printf 'at 300\nhold 400 400 10 every 5\nrelease\nrelease\n'
  printf '400 400\n3696 400\n' | touches 600
} >"$dir/timeout.board"
run timeout "$dir/timeout.board" 4 --calibration "$dir/qvx.cfg" --timeout 1
expect_out timeout <<EOF
connect ok extent 4096 4096 ad 0 keys BA BA BA BA
calibration $dir/qvx.cfg screen 1024x768
target 1 (100, 100): touched (100, 100), error 0.0 px
target 2 (924, 100): touched (924, 100), error 0.0 px
EOF
expect_err timeout "target 1: too short a touch (3 samples, 11 needed): hold the pen on the point a moment"
expect_err timeout "qvx_probe: no touch on target 3 within 1 s (reports from the board meanwhile: 1)"

# No calibration the server would use: nothing is measured, and the board is not asked.
printf '[CheckPointData]\r\nScreenX=1024\r\nScreenY=768\r\n' >"$dir/no_orientation.cfg"
recalibrate=": calibrate the board first (Calibrate in the server's tray menu)"
run missing "$dir/exact.board" 3 --calibration "$dir/none.cfg"
expect_err missing "qvx_probe: no calibration file $dir/none.cfg$recalibrate"
probe_env="HOME=$dir/nohome XDG_CONFIG_HOME="
run missing_default "$dir/exact.board" 3
probe_env=
expect_err missing_default "qvx_probe: no calibration file $dir/nohome/Documents/Velmora Files/qvx.cfg$recalibrate"
run other_screen "$dir/exact.board" 3 --calibration "$dir/qvx.cfg" --screen 1280x1024
expect_err other_screen "qvx_probe: $dir/qvx.cfg was calibrated on a 1024x768 screen, which shares no side with 1280x1024: the server would not use it; recalibrate"
run no_orientation "$dir/exact.board" 3 --calibration "$dir/no_orientation.cfg"
expect_err no_orientation "qvx_probe: the calibration in $dir/no_orientation.cfg has no board orientation (NPos 0): recalibrate"
for name in missing missing_default other_screen no_orientation; do
  [ -s "$dir/$name.out" ] && fail "$name: printed on standard output: $(cat "$dir/$name.out")"
done

# A calibration and no board: the probe's own "connect failed" and status.
"$probe" --accuracy --device "$dir/none.sock" --calibration "$dir/qvx.cfg" >"$dir/noboard.out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "no board: status $status, want 1"
[ "$(cat "$dir/noboard.out")" = "connect failed: $dir/none.sock: no such device" ] ||
  fail "no board: $(cat "$dir/noboard.out")"

# Misuse: status 2 and the reason.
misuse() {
  want=$1
  shift
  "$probe" "$@" >/dev/null 2>"$dir/misuse.err"
  status=$?
  reason=$(tail -n 1 "$dir/misuse.err")
  [ "$status" -eq 2 ] && [ "$reason" = "qvx_probe: $want" ] || fail "$*: status $status, \"$reason\" (want 2, \"$want\")"
}
misuse "--rate does not go with --accuracy" --accuracy --rate
misuse "--screen goes only with --accuracy" --screen 1024x768
misuse "bad value for --screen: 200x768 (WxH, each side more than 200 pixels)" --accuracy --screen 200x768
misuse "bad value for --screen: 1024 (WxH, each side more than 200 pixels)" --accuracy --screen 1024
misuse "bad value for --timeout: 0" --accuracy --timeout 0

[ "$failures" -eq 0 ] && echo "the accuracy probe measured, timed out and refused as it should"
exit "$failures"
