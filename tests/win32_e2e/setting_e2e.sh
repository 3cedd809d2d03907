#!/bin/sh
# QVX_Server_Setting.exe end to end under Wine, on an X server of its own (1024 x 768): the tray's
# Setting item starts it from the Setting folder beside QVX_Server.exe (with the hidden show command,
# and it shows all the same); bad values typed into it give their messages and save nothing; the
# right-click switch turned off by its check box and OK is stored as 0 in the 32-bit view, and the
# running server gives no more right click for a held pen; "Open log folder" on the Advanced page
# makes the log folder and shows it in a folder window. Then the window in German, from a folder
# with the German language file. Screenshots stay in artifacts/ (settings_windows.png is the one
# docs/ keeps). Wine shows a window whatever the start-up show command, so the program's own handling
# of the hidden command (Windows lets the first ShowWindow take it) is not put to the test here.
# usage: setting_e2e.sh BUILD_DIR SOURCE_DIR ARTIFACTS (absolute paths)
# Exit 77 (skipped) on a machine without the X tools; scripts/install-deps.sh installs them.
set -eu
build=$1 source=$2 artifacts=$3
qvx_tests="$(dirname "$0")/.."
. "$qvx_tests/win32_e2e/desktop_lib.sh"
start_wine_e2e "$build" setting

drive() { wine_fg "$driver" "$@"; }
# The window's part of screenshot NAME, as NAME_window.png.
window_shot() {
  shot "$1"
  set -- "$1" $(drive rect)
  $convert "$artifacts/$1.png" -crop "$4x$5+$2+$3" +repage "$artifacts/$1_window.png"
}

pipe='\\.\pipe\qvx_e2e_setting'
key='HKLM\Software\QVX_Server'
# A value of the key in the 32-bit view, as reg.exe shows it ("REG_DWORD 0x1"), or "missing".
stored() {
  if wine_fg reg query "$key" /v "$1" /reg:32 >"$run/query.txt" 2>/dev/null; then
    tr -s ' \t' ' ' <"$run/query.txt" | sed -n "s/^ *$1 \(REG_[A-Z]*\) *\(.*\)$/\1 \2/p" | sed 's/ *$//'
  else
    echo missing
  fi
}
expect_stored() {  # NAME EXPECTED WHY
  value=$(stored "$1")
  [ "$value" = "$2" ] || fail "$3: $1 is \"$value\", not \"$2\""
}
# The values the bad inputs must leave as they are.
expect_unchanged() {
  expect_stored RightClick "REG_DWORD 0x1" "$1"
  expect_stored RightClick_Delayvalue missing "$1"
  expect_stored DevicePath "REG_SZ $pipe" "$1"
}

# The board: a pen held still for 2 s at (202, 3900), pixel (50, 731), below the settings window, at
# script time 1000 (the right click still on), then again every 4 s from 40000 (after the change);
# releases in between keep the worker alive.
write_board() {
  {
    echo "extent 4096 4096"
    t=0
    while [ "$t" -lt 100000 ]; do
      if [ "$t" -eq 1000 ] || { [ "$t" -ge 40000 ] && [ $(( (t - 40000) % 4000 )) -eq 0 ]; }; then
        printf 'at %d\ntouch 200 3900\ntouch 202 3900\nhold 202 3900 2000 every 100\nrelease\nrelease\n' "$t"
        t=$((t + 2500))
      else
        printf 'at %d\nrelease\n' "$t"
        t=$((t + 500))
      fi
    done
  } >"$run/setting.board"
}

prepare_prefix
wine_fg reg delete "$key" /f /reg:32 >/dev/null 2>&1 || true
wine_fg reg add "$key" /v DevicePath /t REG_SZ /d "$pipe" /f /reg:32 >/dev/null
wine_fg reg add "$key" /v RightClick /t REG_DWORD /d 1 /f /reg:32 >/dev/null
[ -f "$setting" ] || fail "no $setting beside the server"
start_tray_host 100 24 || fail "the tray host did not start"
start_receiver
write_board
wine_bg "$boardsim" --listen "$pipe" "$(winpath "$run/setting.board")"
wine_bg "$server"
server_pid=$last_pid
wait_for 30 eval '! tray_is none' || fail "no tray icon appeared"
box=$(wine_fg "$helper" answer Server 20) || fail "no start-up box"
[ "$box" = "Setting be changed,Recalibrate!" ] || fail "start-up box said: $box"
wait_for 20 eval 'tray_is connected' || fail "the server did not connect to the simulator"
connected=$(now_ms)

wait_for 15 logged '^rup [0-9]* 731$' || fail "before the change a held pen gave no right click"
note "before the change: a held pen gives a right click"
# The receiver goes while the menu and the window are used: under Wine, X button events after its
# injected ones may still be routed to it. A new one takes the held pens after the change.
kill "$receiver_pid"
wait_for 5 ended "$receiver_pid" || fail "the receiver did not end"
mv "$run/receiver.log" "$run/receiver_before.log"

# The tray menu by a right click on the icon; Setting is its fifth item (Language, AutoRun, Disable
# Right_Click, Setting).
tray_state >/dev/null
point=$(tray_icon_point)
[ -n "$point" ] || fail "the icon's place in the tray host is unknown"
set -- $point
menu_left=$(( $1 - 150 ))
xdotool mousemove "$1" "$2" click 3
wait_for 5 eval 'shot tray_menu && has_pixels tray_menu 150 150 $menu_left 30 "r == 255 && g == 255 && b == 255" 2000' ||
  fail "no popup menu below the tray icon"
xdotool key Down Down Down Down Return
title=$(drive wait 20) || fail "the Setting item showed no settings window"
[ "$title" = "Whiteboard settings" ] || fail "the settings window is titled \"$title\""
pgrep -f 'Setting.QVX_Server_Setting\.exe' >/dev/null || fail "no QVX_Server_Setting.exe process from the Setting folder"
sleep 0.5  # its first paint
window_shot settings_touch
cp "$artifacts/settings_touch_window.png" "$artifacts/settings_windows.png"
note "the tray's Setting item showed the settings window"

# A second copy brings the first forward (from the task bar, here) and ends.
drive minimize
wait_for 5 eval '! drive front' || fail "the settings window did not go to the task bar"
timeout 20 wine "$setting" </dev/null >>"$run/wine.out" 2>&1 || fail "the second copy failed or hung"
[ "$(drive count)" = 1 ] || fail "a second copy left $(drive count) settings windows"
wait_for 5 drive front || fail "the second copy did not bring the first to the front"
note "a second copy brought the first to the front"

# Bad input: each gives its message beside the field, Apply says nothing was saved, and the key
# stays as it was.
invalid="Some values cannot be used (see the messages beside them). Nothing was saved."
try_bad() {  # NAME TEXT EXPECTED_ERROR
  drive set "$1" "$2" || fail "could not type into $1"
  error=$(drive error "$1")
  [ "$error" = "$3" ] || fail "$1 = ${2%"${2#??????????}"}...: the error beside it is \"$error\""
  drive press apply || fail "no Apply button"
  wait_for 5 eval '[ "$(drive status)" = "$invalid" ]' || fail "Apply with a bad $1 said: $(drive status)"
  expect_unchanged "a bad $1"
}
drive show RightClick_Delayvalue || fail "the hold time's page did not come up"
try_bad RightClick_Delayvalue 20 "Enter a number from 200 to 10000."
window_shot settings_error
try_bad RightClick_Delayvalue abc "Enter a whole number."
drive set RightClick_Delayvalue 1000
[ -z "$(drive error RightClick_Delayvalue)" ] || fail "1000 is refused: $(drive error RightClick_Delayvalue)"
long=$(printf '%0300d' 0 | tr 0 x)
drive show DevicePath || fail "the device's page did not come up"
try_bad DevicePath "$long" "At most 199 bytes; this has 300."
drive set DevicePath "$pipe"
[ -z "$(drive error DevicePath)" ] || fail "the device path is refused: $(drive error DevicePath)"
note "bad values: their messages, nothing saved"

# The Advanced page's "Open log folder": the folder made in the local application data, opened in
# the shell's folder window; the window stays.
for made in "$WINEPREFIX"/drive_c/users/*/AppData/Local/QVX\ Server; do rm -rf "$made"; done  # an earlier run's
drive press logfolder || fail "no Open log folder button on the Advanced page"
wait_for 10 eval 'drive status | grep -q "^The log folder is open: "' || fail "Open log folder said: $(drive status)"
log_folder=$(drive status | sed 's/^The log folder is open: //')
case $log_folder in *'\AppData\Local\QVX Server') ;; *) fail "the log folder is $log_folder" ;; esac
[ -d "$(wine_fg winepath -u "$log_folder")" ] || fail "the log folder $log_folder was not made"
wait_for 20 eval '[ -n "$(xdotool search --onlyvisible --name "^QVX Server\$" 2>/dev/null)" ]' ||
  fail "no folder window for $log_folder"
shot log_folder_window
[ "$(drive count)" = 1 ] || fail "the settings window did not stay"
wine_fg "$helper" post "QVX Server" 0x0010 0 || fail "the folder window is not a window of its own"  # WM_CLOSE
note "Open log folder: the folder made in the local application data and shown"

# The right-click switch off by its check box, then OK.
drive show RightClick || fail "the right click's page did not come up"
[ "$(drive get RightClick)" = 1 ] || fail "the right click's check box is not checked"
drive click RightClick
[ "$(drive get RightClick)" = 0 ] || fail "the check box did not clear"
[ $(( $(now_ms) - connected )) -lt 38000 ] || fail "the dialog took too long: the board's next holds have begun"
drive press ok
drive gone 10 || fail "OK did not close the settings window"
expect_stored RightClick "REG_DWORD 0x0" "after OK"
expect_stored RightClick_Delayvalue missing "after OK"
expect_stored DevicePath "REG_SZ $pipe" "after OK"
note "OK stored RightClick 0"

# The running server read it: held pens now give their left click, and no right click.
start_receiver
wait_for 75 eval '[ "$(grep -c "^lup [0-9]* 731$" "$run/receiver.log")" -ge 2 ]' || fail "the held pens after the change did not arrive"
grep -Eq '^r(down|up) ' "$run/receiver.log" && fail "a held pen still gave a right click after the change"
kill -0 "$server_pid" 2>/dev/null || fail "the server ended"
note "after the change: held pens give no right click"

# Without a window: the values as lines, and an assignment the form refuses writes nothing.
wine_fg "$setting" --list >"$run/list.txt" || fail "--list failed"
grep -qx 'RightClick = 0 (default 1)' "$run/list.txt" || fail "--list said: $(cat "$run/list.txt")"
status=0
wine_fg "$setting" RightClick_Delayvalue=20 >/dev/null || status=$?
[ "$status" = 2 ] || fail "a refused assignment ended with status $status, not 2"
expect_stored RightClick_Delayvalue missing "after a refused assignment"
# The Linux program's form works here too, and --list with assignments is a usage error (its text,
# which names the form that writes, goes to a console, which Wine does not hand to the test).
status=0
wine_fg "$setting" --list RightClick=1 >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "--list with an assignment ended with status $status, not 2"
wine_fg "$setting" --set DragDelay=1 >/dev/null || fail "--set NAME=VALUE failed"
expect_stored DragDelay "REG_DWORD 0x1" "after --set"

# In German: the server's folder with the German language file, the choice 1031 in qvx.cfg.
wine_fg "$helper" post QVX_Server 0x0111 32774 >/dev/null 2>&1 || true
wait_for 10 ended "$server_pid" || fail "the server did not exit"
german="$run/german"
mkdir -p "$german/Setting"
cp "$setting" "$german/Setting/"
cp "$source/../../packaging/windows/Deutsch.lng" "$german/"
printf '[Main]\r\nLanguage=1031\r\n' >"$HOME/Velmora Files/qvx.cfg"
wine_bg "$german/Setting/QVX_Server_Setting.exe"
title=$(drive wait 20) || fail "no German settings window"
[ "$title" = "Tafeleinstellungen" ] || fail "the German window is titled \"$title\""
sleep 0.5
window_shot settings_german_touch
drive show DevicePath || fail "the German advanced page did not come up"
window_shot settings_german_advanced
drive show RightClick_Delayvalue >/dev/null
drive set RightClick_Delayvalue 20
window_shot settings_german_error
drive press cancel
drive gone 10 || fail "Cancel did not close the German window"
expect_stored RightClick_Delayvalue missing "after Cancel"
note "the German window"
echo "PASS: setting"
