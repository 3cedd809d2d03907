#!/bin/sh
# The fault table through the real qvx_server on Linux (pen worker thread, real clock, device layer,
# settings file, log input sink) against the simulator: one row per fault, each with a fresh simulator
# and server. Only outcomes that hold on a loaded machine are checked: which effects came, how many and
# in what order, with the board's timing hundreds of ms away from every limit. The timing edges to the
# millisecond belong to the replay scenarios, on their virtual clock.
# usage: server_faults.sh BOARDSIM SERVER REPLAY
set -eu
boardsim=$1 server=$2 replay=$3
dir=$(mktemp -d)
sim="" srv=""
trap 'kill $sim $srv 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$dir"' EXIT
failures=0 row="" row_failed=0

fail() {
  echo "FAIL: $row: $1"
  row_failed=1
}

# --- Writing a row's board script ($dir/board).
board() { cat >"$dir/board"; }  # the script from standard input
say() { printf '%s\n' "$@" >>"$dir/board"; }  # appends each argument as a line

# tap AT X Y: the pen down twice at one point and lifted, at script time AT.
tap() { say "at $1" "touch $2 $3" "touch $(($2 + 5)) $3" release release; }

# taps FROM EVERY COUNT X Y: COUNT taps EVERY ms apart from FROM on.
taps() {
  k=0
  while [ "$k" -lt "$3" ]; do
    tap $(($1 + k * $2)) "$4" "$5"
    k=$((k + 1))
  done
}

# garbage AT: blocks that are no report, 50 ms apart from AT on: a bad checksum, a wrong marker, two
# short blocks, an unknown status with a valid checksum, 32 bytes of junk.
garbage() {
  say "at $1" 'raw 88 B6 00 00 64 03 E8 64 03 E8 64 13 E8 64 13 E8' 'wait 50' 'raw 89 B6 00 3F' 'wait 50' \
    'raw 88' 'wait 50' 'raw 00' 'wait 50' 'raw 88 42 00 CA' 'wait 50' \
    'raw 88 B6 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E'
}

# The taps of a board that came back (or came at last) are at y 3000, 47999 in absolute units; the
# first board's at y 1000, 15999.
early_tap='^mouse 8003 [0-9]+ 15999$'
late_tap='^mouse 8003 [0-9]+ 47999$'

settings() { printf '[QVX_Server]\nDevicePath=%s\n%s\n' "$dir/board.sock" "$1" >"$dir/settings.ini"; }

# --- Running a row.
# begin SETTING: the simulator plays the board script, the server runs with the setting line.
begin() {
  rm -rf "$dir/home" "$dir/runtime" "$dir/board.sock"
  "$boardsim" --listen "$dir/board.sock" "$dir/board" &
  sim=$!
  while [ ! -S "$dir/board.sock" ]; do
    kill -0 "$sim" 2>/dev/null || { echo "the simulator refused the board of $row"; exit 1; }
    sleep 0.05
  done
  settings "$1"
  mkdir -p "$dir/home/Documents" "$dir/runtime"
  chmod 700 "$dir/runtime"
  # Emptied here, not by the server's redirection, which may come after the first look at it.
  : >"$dir/out"
  : >"$dir/err"
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" DISPLAY= WAYLAND_DISPLAY= \
    "$server" --settings "$dir/settings.ini" >>"$dir/out" 2>>"$dir/err" &
  srv=$!
}

# until_seen PATTERN: waits until an effect (its time left out) matches; 60 s is the limit however
# slow the machine (a sanitizer build, other builds running).
until_seen() {
  tries=0
  until cut -d' ' -f2- "$dir/out" | grep -qE -- "$1"; do
    tries=$((tries + 1))
    if [ "$tries" -ge 600 ]; then
      fail "no \"$1\" within 60 s"
      return 0
    fi
    sleep 0.1
  done
}

# finish: Exit by SIGTERM; the server must end by itself with status 0 (a crash, or a sanitizer's
# report, shows here); its effects without their times are left in $dir/events.
finish() {
  kill -TERM "$srv" 2>/dev/null || fail "the server had ended by itself"
  status=0
  wait "$srv" || status=$?
  [ "$status" -eq 0 ] || fail "the server ended with status $status"
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  sim="" srv=""
  cut -d' ' -f2- "$dir/out" >"$dir/events"
}

# --- Judging a row's effects.
# expect PATTERN OP N: the number of effects matching PATTERN compares so with N (-eq, -ge, -le).
expect() {
  n=$(grep -cE -- "$1" "$dir/events" || true)
  [ "$n" "$2" "$3" ] || fail "$n effects \"$1\", want $2 $3"
}

# expect_before PATTERN MARK OP N: the same for the effects before the first one matching MARK.
expect_before() {
  n=$(awk -v p="$1" -v m="$2" '$0 ~ m { exit } $0 ~ p { n++ } END { print n + 0 }' "$dir/events")
  [ "$n" "$3" "$4" ] || fail "$n effects \"$1\" before \"$2\", want $3 $4"
}

# expect_between_end_and_reconnection OP N: the tray's disconnected states from the worker's end to
# the next connection: the end's own, then one for each of the reconnect timer's attempts.
expect_between_end_and_reconnection() {
  n=$(awk '/^state 0$/ { on = 1 } on && /^tray 0$/ { n++ } on && /^state 2$/ { exit } END { print n + 0 }' \
    "$dir/events")
  [ "$n" "$1" "$2" ] || fail "$n disconnected tray states from the end to the reconnection, want $1 $2"
}

# No button is left down: every left down has its left up, the last button event is a left up, and
# every right down has its right up.
released() {
  downs=$(grep -c '^mouse 8003 ' "$dir/events" || true)
  ups=$(grep -c '^mouse 8005 ' "$dir/events" || true)
  [ "$downs" -eq "$ups" ] || fail "$downs left downs and $ups left ups"
  last=$(grep -E '^mouse 80(03|05) ' "$dir/events" | tail -n 1 | cut -d' ' -f2)
  [ "$last" = 8005 ] || fail "the last left button event is ${last:-none}, not a left up"
  expect '^mouse 8009 ' -eq "$(grep -c '^mouse 8011 ' "$dir/events" || true)"
}

# --- The rows: board_NAME writes the board, during_NAME (where there is one) acts while it plays,
# check_NAME judges the effects.

# Unplugged mid-drag: the worker's end lifts the button where the pen was; the drag's moves came.
board_unplug_mid_drag() {
  say 'at 1000' 'touch 2000 2000' 'touch 2005 2000' 'stroke 2005 2000 2105 2000 1000 every 10' unplug
}
check_unplug_mid_drag() {
  expect '^state 2$' -eq 1
  expect '^mouse 8003 ' -eq 1
  expect '^mouse 8001 ' -ge 50
}

# Unplugged while a still pen has armed the right click: the indicator showed and is hidden again,
# the left button is lifted, and no right click comes, since the pen never lifted.
board_unplug_while_the_hold_is_armed() {
  say 'at 1000' 'touch 1000 1000' 'touch 1005 1000' 'hold 1005 1000 2000 every 100' unplug
}
check_unplug_while_the_hold_is_armed() {
  expect '^indicator -?[0-9]+ -?[0-9]+$' -ge 1
  expect '^mouse 8009 ' -eq 0
  [ "$(grep '^indicator ' "$dir/events" | tail -n 1)" = 'indicator hide' ] || fail "the hold indicator stays"
}

# Plugged back within 2 s: the old connection is gone; the first tick of the reconnect timer after the
# worker's end connects again (no attempt fails), and the taps after it arrive.
board_replug_within_2_s() {
  tap 1000 1000 1000
  say unplug 'at 1500' plug
  taps 2000 500 16 3000 3000
}
check_replug_within_2_s() {
  expect_before '^state 2$' "$late_tap" -eq 2
  expect_before '^state 0$' "$late_tap" -eq 1
  expect_before "$early_tap" '^state 0$' -eq 1
  expect_between_end_and_reconnection -eq 2
}

# Plugged back after more than 2 s: the timer's attempts while unplugged fail, the first after the
# plug connects.
board_replug_after_2_s() {
  tap 1000 1000 1000
  say unplug 'at 7000' plug
  taps 7000 500 16 3000 3000
}
check_replug_after_2_s() {
  expect_before '^state 2$' "$late_tap" -eq 2
  expect_before '^state 0$' "$late_tap" -eq 1
  expect_between_end_and_reconnection -ge 3
}

# Taps 1000 ms apart keep the board; 3.5 s of silence loses it, and the timer connects again.
board_silence_loses_the_board() {
  taps 1000 1000 4 1000 1000
  taps 7500 500 16 3000 3000
}
check_silence_loses_the_board() {
  expect_before "$early_tap" '^state 0$' -eq 4
  expect_before '^state 0$' "$late_tap" -eq 1
  expect_before '^state 2$' "$late_tap" -eq 2
}

# Replies with wrong checksums, the handshake's, then the AD's: no attempt connects until the board
# answers properly, and the taps meanwhile inject nothing.
board_bad_reply_checksums() {
  say 'reply handshake badsum'
  taps 1000 1000 4 1000 1000
  say 'at 4500' 'reply handshake normal' 'reply ad badsum'
  taps 5000 1000 3 1000 1000
  say 'at 7500' 'reply ad normal'
  taps 9500 500 16 3000 3000
}
check_bad_reply_checksums() {
  expect_before '^state 2$' "$late_tap" -eq 1
  expect_before '^tray 0$' '^state 2$' -ge 3
  expect "$early_tap" -eq 0
}

# Garbage between taps 800 ms apart is no report and does no harm: the taps all arrive. Garbage alone
# for 3.5 s loses the board as silence does; the reconnected board's taps arrive too.
board_garbage_and_short_blocks() {
  k=0
  while [ "$k" -lt 4 ]; do
    tap $((1000 + k * 800)) 1000 1000
    garbage $((1200 + k * 800))
    k=$((k + 1))
  done
  k=0
  while [ "$k" -lt 12 ]; do
    garbage $((4000 + k * 300))
    k=$((k + 1))
  done
  taps 7800 500 16 3000 3000
}
check_garbage_and_short_blocks() {
  expect_before "$early_tap" '^state 0$' -eq 4
  expect_before '^state 0$' "$late_tap" -ge 1
  expect_before '^state 2$' "$late_tap" -eq 2
}

# A report every millisecond for 3 s, the first contact after the connection (which is never
# auto-released, however late a report comes on a busy machine): every move that the replay of the
# same board injects is injected, in one drag that ends where the pen stopped.
board_flood_of_reports() {
  say 'at 2000' 'touch 1000 1000' 'touch 1001 1000' 'stroke 1001 1000 4001 1000 3000 every 1' release release
  "$replay" "$dir/board" | cut -d' ' -f2- >"$dir/replayed"
}
check_flood_of_reports() {
  moves=$(grep -c '^mouse 8001 ' "$dir/replayed")
  expect '^mouse 8003 ' -eq 1
  expect '^mouse 8001 ' -eq "$moves"
  [ "$(grep '^mouse 8005 ' "$dir/events")" = "$(grep '^mouse 8005 ' "$dir/replayed")" ] ||
    fail "the drag ends elsewhere than the replay's"
}

# SIGHUP mid-drag with RightClick changed: the switch is read when the pen next rests still, so
# turned on mid-drag the hold gives a right click at the release, turned off it gives none. The drag
# keeps within the right-click area (4 board units of the press point), as a hold needs; the reload
# comes at least 1.5 s before the pen rests.
board_reload_mid_drag() {
  say 'at 1000' 'touch 1000 1000' 'touch 1005 1000'
  k=0
  while [ "$k" -lt 50 ]; do
    say 'wait 20' 'touch 1007 1000' 'wait 20' 'touch 1005 1000'
    k=$((k + 1))
  done
  say 'hold 1005 1000 1500 every 100' release release
}
board_reload_turns_the_right_click_on() { board_reload_mid_drag; }
board_reload_turns_the_right_click_off() { board_reload_mid_drag; }
during_reload_turns_the_right_click_on() { reload_mid_drag RightClick=1; }
during_reload_turns_the_right_click_off() { reload_mid_drag RightClick=0; }
reload_mid_drag() {
  until_seen '^mouse 8003 '
  settings "$1"
  kill -HUP "$srv"
}
check_reload_turns_the_right_click_on() {
  expect '^mouse 8001 ' -ge 50
  expect '^indicator -?[0-9]+ -?[0-9]+$' -ge 1
  expect '^mouse 8009 ' -eq 1
}
check_reload_turns_the_right_click_off() {
  expect '^mouse 8001 ' -ge 50
  expect '^indicator -?[0-9]+ -?[0-9]+$' -eq 0
  expect '^mouse 8009 ' -eq 0
}

# NAME, the setting line the server starts with, and the effect that ends the row: the worker's end,
# the first tap of the board that came back, or the first left up.
ended='^state 0$'
late_up='^mouse 8005 [0-9]+ 47999$'
first_up='^mouse 8005 '
set -- \
  unplug_mid_drag RightClick=0 "$ended" \
  unplug_while_the_hold_is_armed RightClick=1 "$ended" \
  replug_within_2_s RightClick=0 "$late_up" \
  replug_after_2_s RightClick=0 "$late_up" \
  silence_loses_the_board RightClick=0 "$late_up" \
  bad_reply_checksums RightClick=0 "$late_up" \
  garbage_and_short_blocks RightClick=0 "$late_up" \
  flood_of_reports RightClick=0 "$first_up" \
  reload_turns_the_right_click_on RightClick=0 "$ended" \
  reload_turns_the_right_click_off RightClick=1 "$ended"
while [ "$#" -ge 3 ]; do
  row=$1 row_failed=0
  board </dev/null
  "board_$row"
  begin "$2"
  if command -v "during_$row" >/dev/null; then "during_$row"; fi
  until_seen "$3"
  finish
  "check_$row"
  released
  if [ "$row_failed" -ne 0 ]; then
    echo "--- the server's output:"
    cat "$dir/out" "$dir/err"
    failures=$((failures + 1))
  else
    echo "ok: $row"
  fi
  shift 3
done

[ "$failures" -eq 0 ] && echo "every fault row holds"
exit "$failures"
