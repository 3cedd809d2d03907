#!/bin/sh
# QVX_Server.exe and Portwright.exe end to end under Wine, on an X server of its own (1024 x 768),
# checked only from outside the programs: the receiver window's log of what input arrived, the tray
# host's pixels, screenshots, process ends.
# usage: win32_e2e.sh session|close|arrival|portwright BUILD_DIR SOURCE_DIR ARTIFACTS (absolute paths)
# Exit 77 (skipped) on a machine without the X tools; scripts/install-deps.sh installs them.
set -eu
scenario=$1 build=$2 source=$3 artifacts=$4
qvx_tests="$(dirname "$0")/.."
. "$qvx_tests/win32_e2e/desktop_lib.sh"
start_wine_e2e "$build" "$scenario"

# The settings key in the 32-bit view, where the settings program writes it.
set_settings() {  # PIPE
  wine_fg reg delete 'HKLM\Software\QVX_Server' /f /reg:32 >/dev/null 2>&1 || true
  wine_fg reg add 'HKLM\Software\QVX_Server' /v DevicePath /t REG_SZ /d "$1" /f /reg:32 >/dev/null
  wine_fg reg add 'HKLM\Software\QVX_Server' /v RightClick /t REG_DWORD /d 1 /f /reg:32 >/dev/null
}

# Starts the server and answers the start-up box as a user would.
start_server() {
  started=$(now_ms)
  wine_bg "$server"
  server_pid=$last_pid
  wait_for 30 eval '! tray_is none' || fail "no tray icon appeared"
  tray_ms=$(( $(now_ms) - started ))
  note "the tray icon appeared $tray_ms ms after the start"
  box=$(wine_fg "$helper" answer Server 20) || fail "no start-up box"
  [ "$box" = "Setting be changed,Recalibrate!" ] || fail "start-up box said: $box"
}

case "$scenario" in
session)
  prepare_prefix
  set_settings '\\.\pipe\qvx_e2e_session'
  start_tray_host 100 24 || fail "the tray host did not start"
  start_receiver
  wine_bg "$boardsim" --listen '\\.\pipe\qvx_e2e_session' "$(winpath "$source/session.board")"
  start_server

  # A tap: the left button down and up at the mapped pixel, floor(v * W / 65536).
  wait_for 20 logged '^lup 250 187$' || fail "the tap gave no left click at (250, 187)"
  tap_seen=$(now_ms)  # about script time 1500
  grep -q '^ldown 250 187$' "$run/receiver.log" || fail "the tap's left down is missing"
  # A drag: down at the start, the pointer along the line with the button down, up at the end.
  wait_for 10 logged '^ldown 250 374$' || fail "the drag did not start at (250, 374)"
  along=0
  for i in 1 2 3 4 5 6 7 8 9 10; do
    x=$(xdotool getmouselocation | sed 's/^x:\([0-9]*\) y:\([0-9]*\) .*/\1 \2/')
    set -- $x
    [ "$2" -eq 374 ] && [ "$1" -gt 260 ] && [ "$1" -lt 740 ] && along=$((along + 1))
    sleep 0.1
  done
  wait_for 10 logged '^lup 750 374$' || fail "the drag did not end at (750, 374)"
  moves=$(grep -c '^drag .* 374$' "$run/receiver.log" || true)
  note "during the drag the pointer was seen $along times on the way, the receiver got $moves moves"
  [ "$along" -ge 3 ] || fail "the pointer did not move along the drag"
  [ "$moves" -ge 1 ] || fail "the receiver got no move with the button down"
  note "tap and drag arrived"

  # The still pen: the hold indicator at the cursor (500, 468) from script time 6100 to 8000.
  sleep_until=$((tap_seen + 5400))
  while [ "$(now_ms)" -lt "$sleep_until" ]; do sleep 0.1; done
  shot hold_indicator
  # The indicator's 64 x 64 at (476, 428): its dots drawn, its magenta key transparent.
  has_pixels hold_indicator 64 64 476 428 'r < 100 && b > 120 && g < 100' 60 || fail "no hold indicator at the cursor"
  has_pixels hold_indicator 64 64 476 428 'r == 255 && g == 0 && b == 255' 1 && fail "the indicator's colour key shows"
  has_pixels hold_indicator 8 8 476 428 'r == 48 && g == 96 && b == 144' 60 || fail "the indicator's corner hides the window below"
  note "hold indicator shown"
  # Its release: the left click there, then the right click, which reaches the window under it.
  wait_for 10 logged '^rup 500 468$' || fail "the still pen gave no right click at (500, 468)"
  grep -q '^rdown 500 468$' "$run/receiver.log" || fail "the right button's down is missing"
  # Two fingers moving left: VK_LEFT down and up to the focused window.
  wait_for 10 logged '^keyup 37 ' || fail "the swipe gave no Left key"
  grep -q '^keydown 37 ' "$run/receiver.log" || fail "the Left key's down is missing"
  note "right click and swipe arrived"

  # Unplugged at script time 10000, plugged again at 14000.
  unplug=$((tap_seen + 8500))
  wait_for 8 eval 'tray_is disconnected' || fail "the tray never showed the board unplugged"
  note "disconnected form $(( $(now_ms) - unplug )) ms after the unplug"
  [ $(( $(now_ms) - unplug )) -le 3000 ] || fail "the disconnected form came later than 2.5 s"
  plug=$((tap_seen + 12500))
  while [ "$(now_ms)" -lt "$plug" ]; do sleep 0.1; done
  wait_for 6 eval 'tray_is connected' || fail "the board did not reconnect"
  note "connected again $(( $(now_ms) - plug )) ms after the plug"
  [ $(( $(now_ms) - plug )) -le 4500 ] || fail "the reconnection took longer than 4 s"

  # A second copy ends at once, and the first goes on.
  second=$(now_ms)
  timeout 20 wine "$server" </dev/null >>"$run/wine.out" 2>&1 || fail "the second copy failed or hung"
  note "a second copy ended after $(( $(now_ms) - second )) ms"
  [ $(( $(now_ms) - second )) -le 3000 ] || fail "the second copy did not end at once"
  kill -0 "$server_pid" 2>/dev/null || fail "the first copy ended too"

  # The about box (template 100) with the board's extent and AD value in its version line.
  wine_fg "$helper" post QVX_Server 0x0111 32771 || fail "no window titled QVX_Server"
  about=$(wine_fg "$helper" answer "About Server" 10) || fail "no about box"
  echo "$about" | grep -qx '(Server Ver 3.2.2009.803)-(Heard Ver 1.0.0.0)-(4096.4096.0)' ||
    fail "the about box said: $about"
  echo "$about" | grep -q '^Copyright (C) 2007-2026 Velmora Tech' || fail "the about box has no copyright line: $about"
  # AutoRun: the quoted path under the Run key of the 32-bit view, then removed again.
  run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
  wine_fg "$helper" post QVX_Server 0x0111 32772 || fail "no window titled QVX_Server"
  wait_for 5 eval 'wine_fg reg query "$run_key" /v "Velmora Server" /reg:32 >"$run/autorun.txt" 2>&1' ||
    fail "AutoRun wrote no Run entry"
  grep -q 'REG_SZ *"Z:.*\\QVX_Server.exe"' "$run/autorun.txt" || fail "the Run entry is not the quoted path: $(cat "$run/autorun.txt")"
  wine_fg "$helper" post QVX_Server 0x0111 32772 || fail "no window titled QVX_Server"
  wait_for 5 eval '! wine_fg reg query "$run_key" /v "Velmora Server" /reg:32 >/dev/null 2>&1' ||
    fail "AutoRun chosen again left the Run entry"
  note "about box and AutoRun"
  # WM_COMMAND 32770, which only other programs send: the hide-mouse flag flips and is saved.
  wine_fg "$helper" post QVX_Server 0x0111 32770 || fail "no window titled QVX_Server"
  wait_for 5 eval 'tr -d "\r" <"$HOME/Velmora Files/qvx.cfg" 2>/dev/null | grep -qx "ShortCutKeys=1"' ||
    fail "command 32770 saved no hide-mouse flag"

  # The calibration screen, by the calibration adjust message with action 0.
  wine_fg "$helper" post QVX_Server 0x07F4 0 || fail "no window titled QVX_Server"
  wait_for 10 eval 'shot calibration && has_pixels calibration 4 4 500 300 "r + g + b == 0" 16' ||
    fail "no black calibration screen"
  has_pixels calibration 4 4 99 110 'r + g + b > 700' 4 || fail "no vertical line of the cross at (100, 100)"
  has_pixels calibration 4 4 110 99 'r + g + b > 700' 4 || fail "no horizontal line of the cross"
  has_pixels calibration 5 5 112 84 'r + g + b > 700' 1 || fail "no outer circle"
  has_pixels calibration 4 4 104 92 'r + g + b > 700' 1 || fail "no inner circle"
  has_pixels calibration 10 10 60 60 'r + g + b == 0' 100 || fail "the field around the cross is not black"
  has_pixels calibration 300 20 412 384 'r + g + b > 700' 30 || fail "no Stat text at (412, 384)"
  note "calibration screen drawn"
  # A key cancels it: the screen goes and the receiver shows again.
  xdotool key a
  wait_for 5 eval 'shot calibration_cancelled && has_pixels calibration_cancelled 4 4 500 300 "r == 48 && g == 96 && b == 144" 16' ||
    fail "a key did not cancel the calibration"

  # The tray menu, opened by a right click on the icon; Exit chosen from it. The receiver goes first:
  # under Wine, X button events after its injected ones may still be routed to it.
  kill "$receiver_pid"
  wait_for 5 ended "$receiver_pid" || fail "the receiver did not end"
  shot tray_before_menu
  tray_state >/dev/null
  point=$(tray_icon_point)
  [ -n "$point" ] || fail "the icon's place in the tray host is unknown"
  set -- $point
  menu_left=$(( $1 - 150 ))
  xdotool mousemove "$1" "$2" click 3
  wait_for 5 eval 'shot tray_menu && has_pixels tray_menu 150 150 $menu_left 30 "r == 255 && g == 255 && b == 255" 2000' ||
    fail "no popup menu below the tray icon"
  note "tray menu opened"
  # A click elsewhere closes it; opened again, Exit is chosen with the keys.
  xdotool mousemove 300 500 click 1
  wait_for 5 eval 'shot tray_menu_closed && ! has_pixels tray_menu_closed 150 150 $menu_left 30 "r == 255 && g == 255 && b == 255" 2000' ||
    fail "a click elsewhere did not close the menu"
  xdotool mousemove "$1" "$2" click 3
  wait_for 5 eval 'shot tray_menu && has_pixels tray_menu 150 150 $menu_left 30 "r == 255 && g == 255 && b == 255" 2000' ||
    fail "the menu did not open again"
  xdotool key Up Return
  exit_chosen=$(now_ms)
  wait_for 5 ended "$server_pid" || fail "Exit did not end the program"
  note "Exit ended the program after $(( $(now_ms) - exit_chosen )) ms"
  [ $(( $(now_ms) - exit_chosen )) -ge 450 ] || fail "Exit did not wait for timer 3"
  [ $(( $(now_ms) - exit_chosen )) -le 2000 ] || fail "Exit took longer than 2 s"
  wait_for 3 eval 'tray_is none' || fail "the tray icon stayed after Exit"
  ;;

close)
  prepare_prefix
  set_settings '\\.\pipe\qvx_e2e_close'
  start_tray_host 100 24 || fail "the tray host did not start"
  start_receiver
  wine_bg "$boardsim" --listen '\\.\pipe\qvx_e2e_close' "$(winpath "$source/close.board")"
  start_server
  wait_for 20 logged '^ldown 250 187$' || fail "the drag did not start"
  wait_for 10 eval '[ "$(grep -c "^drag " "$run/receiver.log")" -ge 10 ]' || fail "the drag did not move"
  closed=$(now_ms)
  wine_fg taskkill /im QVX_Server.exe >/dev/null || fail "taskkill failed"
  wait_for 4 ended "$server_pid" || fail "the close request did not end the program"
  note "the close request ended the program after $(( $(now_ms) - closed )) ms"
  [ $(( $(now_ms) - closed )) -le 2000 ] || fail "the program took longer than 2 s to end"
  wait_for 2 logged '^lup ' || fail "the button was left down"
  ;;

arrival)
  prepare_prefix
  set_settings '\\.\pipe\qvx_e2e_arrival'
  start_tray_host 100 24 || fail "the tray host did not start"
  start_receiver
  wine_bg "$boardsim" --listen '\\.\pipe\qvx_e2e_arrival' "$(winpath "$source/arrival.board")"
  start_server
  wait_for 20 logged '^lup 250 187$' || fail "the first connection gave no tap at (250, 187)"
  # The helper watches the pipe go with the unplug and come back with the plug, and then posts the
  # device change at once; the reconnect timer's next tick is about 2.5 s away then.
  tapped=$(now_ms)
  wine_bg "$helper" arrival '\\.\pipe\qvx_e2e_arrival' QVX_Server 30
  helper_pid=$last_pid
  wait_for 30 ended "$helper_pid" || fail "the pipe did not go and come back"
  wait "$helper_pid" || fail "the helper saw no pipe come back, or found no QVX_Server window"
  posted=$(now_ms)
  note "the pipe went and came back; the device change posted $((posted - tapped)) ms after the tap"
  wait_for 10 logged '^ldown [0-9]* 468$' || fail "the stroke after the replug was never pressed"
  took=$(( $(now_ms) - posted ))
  note "the stroke pressed $took ms after the device change was posted"
  [ "$took" -le 1500 ] || fail "the connection waited for the reconnect timer ($took ms)"
  wine_fg "$helper" post QVX_Server 0x0111 32774 || fail "no window titled QVX_Server"
  wait_for 5 ended "$server_pid" || fail "Exit did not end the program"
  ;;

portwright)
  prepare_prefix
  mkdir -p "$run/with" "$run/without"
  cp "$portwright" "$run/with/Portwright.exe"
  cp "$source/portwright.inf" "$run/with/VelmoraDevice.inf"
  cp "$portwright" "$run/without/Portwright.exe"
  for case in with without; do
    wine_bg "$run/$case/Portwright.exe"
    text=$(wine_fg "$helper" answer Portwright 20) || fail "no box captioned Portwright ($case the package)"
    wait_for 5 ended "$last_pid" || fail "Portwright did not end after its box"
    case $case in
      with) [ "$text" = "Usb driver install successed!" ] || fail "with the package: $text" ;;
      without) [ "$text" = "Usb driver install failed!" ] || fail "without the package: $text" ;;
    esac
    note "$case the package: $text"
  done
  grep -l 'qvx-e2e-portwright-package' "$WINEPREFIX/drive_c/windows/inf/"*.inf >/dev/null ||
    fail "the package is not in the driver store"
  ;;
*)
  echo "unknown scenario $scenario"; exit 2 ;;
esac
echo "PASS: $scenario"
