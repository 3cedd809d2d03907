#!/bin/sh
# QVX_Setup.exe under Wine, in a fresh prefix on an X server of its own, as a technician runs it:
# /S installs the files, the Start-menu shortcuts, the Add or Remove Programs entry and the start at
# logon; the installed server shows its tray icon and saves the user's calibration file; while it
# runs neither the installer nor the uninstaller touches its files; after its Exit the uninstaller,
# silent too, leaves nothing of the install but that calibration file.
# usage: win32_setup.sh BUILD_DIR SETUP_EXE VERSION ARTIFACTS (absolute paths)
# Exit 77 (skipped) without makensis's output or the X tools; scripts/install-deps.sh installs them.
set -eu
build=$1 setup=$2 version=$3 artifacts=$4
[ -f "$setup" ] || { echo "SKIP: no $setup (makensis missing: scripts/install-deps.sh)"; exit 77; }
. "$(dirname "$0")/../support/desktop.sh"
. "$(dirname "$0")/../support/wine.sh"
require_tools Xvfb xdotool trayer wine wineserver /usr/bin/import /usr/bin/convert
wine_test_programs "$build"
fail() { echo "FAIL: $*"; exit 1; }
note() { echo "$*"; }

# A fresh prefix: the run's folder is the whole work folder, made anew. winemenubuilder would turn
# the shortcuts into desktop entries in HOME: the test reads the .lnk files.
work="$build/wine-setup"
wine_prefix "$work" "$work" "winemenubuilder.exe=d"
mkdir -p "$artifacts"
start_display 1024x768 || fail "the X server did not start"

# reg query in the 32-bit view (or VIEW): the value's data, exit 1 when it is missing.
reg_value() {  # KEY NAME [VIEW]
  wine_fg reg query "$1" /v "$2" "/reg:${3:-32}" >"$work/reg.txt" 2>/dev/null || return 1
  sed -n "s/^ *$2 *REG_[A-Z_]* *//p" "$work/reg.txt"
}

drive_c="$WINEPREFIX/drive_c"
prog="$drive_c/Program Files/QVX Server"
prog_win='C:\Program Files\QVX Server'
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/QVX Server"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QVX Server'
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
cfg="$HOME/Velmora Files/qvx.cfg"  # the prefix's Documents folder is HOME

prepare_prefix

# --- the silent install
started=$(date +%s%3N)
wine_fg "$setup" /S >/dev/null || fail "QVX_Setup.exe /S failed with status $?"
note "QVX_Setup.exe /S took $(( $(date +%s%3N) - started )) ms"
for file in QVX_Server.exe Deutsch.lng English.lng README.md Setting/QVX_Server_Setting.exe Driver/Portwright.exe \
  Driver/VelmoraDevice.inf Tools/qvx_probe.exe Uninstall.exe; do
  [ -f "$prog/$file" ] || fail "$file was not installed"
done
[ -d "$prog/Setting" ] || fail "the Setting folder was not made"
cmp -s "$prog/Deutsch.lng" "$(dirname "$0")/../../packaging/windows/Deutsch.lng" || fail "Deutsch.lng changed on the way"
# A shortcut names its target in its link information, in one of the two encodings.
links_to() { tr -d '\000' <"$1" | grep -a -q -F "$2"; }
[ -f "$menu/QVX Server.lnk" ] || fail "no Start-menu shortcut for the server"
links_to "$menu/QVX Server.lnk" "$prog_win\\QVX_Server.exe" || fail "the server's shortcut names another target"
[ -f "$menu/Board driver installer.lnk" ] || fail "no Start-menu shortcut for the driver installer"
links_to "$menu/Board driver installer.lnk" "$prog_win\\Driver\\Portwright.exe" ||
  fail "the driver installer's shortcut names another target"
[ -f "$menu/Uninstall QVX Server.lnk" ] || fail "no Start-menu shortcut for the uninstaller"
links_to "$menu/Uninstall QVX Server.lnk" "$prog_win\\Uninstall.exe" || fail "the uninstaller's shortcut names another target"
# Add or Remove Programs, in the 32-bit view only.
[ "$(reg_value "$uninstall_key" DisplayName)" = "QVX Server" ] || fail "no uninstall entry: $(cat "$work/reg.txt")"
[ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] || fail "the entry's version is not $version"
[ "$(reg_value "$uninstall_key" UninstallString)" = "\"$prog_win\\Uninstall.exe\"" ] ||
  fail "the entry's uninstall command: $(cat "$work/reg.txt")"
[ "$(reg_value "$uninstall_key" QuietUninstallString)" = "\"$prog_win\\Uninstall.exe\" /S" ] ||
  fail "the entry's silent uninstall command: $(cat "$work/reg.txt")"
[ -n "$(reg_value "$uninstall_key" Publisher)" ] && [ -n "$(reg_value "$uninstall_key" DisplayIcon)" ] &&
  [ -n "$(reg_value "$uninstall_key" EstimatedSize)" ] || fail "the entry lacks its publisher, icon or size"
reg_value "$uninstall_key" DisplayName 64 >/dev/null && fail "the uninstall entry is in the 64-bit view"
# The start at logon: the value the server's AutoRun writes.
[ "$(reg_value "$run_key" "Velmora Server")" = "\"$prog_win\\QVX_Server.exe\"" ] ||
  fail "the Run value is not the quoted path: $(cat "$work/reg.txt")"
note "installed: files, shortcuts, uninstall entry, Run value"

# --- the installed programs
start_tray_host 100 24 || fail "the tray host did not start"
# The disconnected icon's red cross in the tray host: no board is plugged in here.
tray_red_pixels() {
  $import -window root "$artifacts/tray.png"
  $convert "$artifacts/tray.png" -crop "${tray_w}x${tray_h}+$tray_x+$tray_y" +repage -depth 8 txt:- |
    awk -F'[(),]' 'NR > 1 && $3 > $4 + 80 && $3 > $5 + 80 { n++ } END { print n + 0 }'
}
# The prefix's user language is English: the installed English.lng is chosen at the first start.
export QVX_LOG=debug
wine_bg "$prog/QVX_Server.exe"
server_pid=$last_pid
unset QVX_LOG
wait_for 30 eval '[ "$(tray_red_pixels)" -ge 4 ]' || fail "the installed server showed no tray icon"
box=$(wine_fg "$helper" answer Server 20) || fail "no start-up box"
[ "$box" = "The screen has changed: please calibrate again." ] || fail "start-up box said: $box"
debug_log="$HOME/Velmora Files/qvx_debug.log"
wait_for 5 eval 'grep -q "tray tip: Board not found" "$debug_log"' ||
  fail "the tray tip is not English.lng's: $(cat "$debug_log" 2>/dev/null | grep 'tray tip' | head -3)"
# English.lng's words where a user meets them. About... with no board: the box that says so, then
# the about box, read back by its controls' texts.
wine_fg "$helper" post QVX_Server 0x0111 32771 || fail "no window titled QVX_Server"
box=$(wine_fg "$helper" answer Server 10) || fail "About... showed no box before the about box"
[ "$box" = "The board is not connected or not switched on." ] || fail "About... said first: $box"
about=$(wine_fg "$helper" texts "About Server" 10) || fail "no about box"
sleep 0.3
$import -window root "$artifacts/about_english.png"
echo "$about" | grep -qx 'Button: OK' || fail "the about box's button is not OK: $about"
echo "$about" | grep -q 'Hardware version' || fail "the about box's version line lacks English.lng's words: $about"
! echo "$about" | grep -q 'Heard Ver' || fail "the about box keeps the built-in words: $about"
wine_fg "$helper" answer "About Server" 5 >/dev/null || fail "the about box did not close"
# The tray menu, opened by a right click on the icon: each item in English.lng's words, found in
# the screenshot as the menu font draws them, and not the built-in words.
$import -window root "$artifacts/tray.png"
set -- $($convert "$artifacts/tray.png" -crop "${tray_w}x${tray_h}+$tray_x+$tray_y" +repage -depth 8 txt:- |
  awk -F'[(),:]' -v ox="$tray_x" -v oy="$tray_y" 'NR > 1 && $4 > $5 + 80 && $4 > $6 + 80 { sx += $1; sy += $2; n++ }
    END { if (n) printf "%d %d\n", ox + sx / n, oy + sy / n }')
[ $# -eq 2 ] || fail "no tray icon to click"
xdotool mousemove "$1" "$2" click 3
sleep 1
$import -window root "$artifacts/tray_menu_english.png"
$convert "$artifacts/tray_menu_english.png" -colorspace Gray -depth 8 "pgm:$work/menu.pgm"
wine_fg "$helper" findtext "$(winpath "$work/menu.pgm")" Language "Start at log-in" "Turn off right-click by holding" \
  Settings Calibrate "About..." Exit >"$work/menu.txt" || fail "the tray menu lacks English.lng's words: $(cat "$work/menu.txt")"
! wine_fg "$helper" findtext "$(winpath "$work/menu.pgm")" "Disable Right_Click" >/dev/null ||
  fail "the tray menu shows the built-in Disable Right_Click"
xdotool key Escape
note "English.lng: the about box, the tray menu ($(tr '\n' ';' <"$work/menu.txt"))"

# WM_COMMAND 32770 flips the hide-mouse flag and saves it: the user's calibration file now exists.
wine_fg "$helper" post QVX_Server 0x0111 32770 || fail "no window titled QVX_Server"
wait_for 5 eval '[ -f "$cfg" ] && tr -d "\r" <"$cfg" | grep -qx "ShortCutKeys=1"' || fail "the server saved no calibration file"
cp "$cfg" "$work/qvx.cfg.saved"
note "the installed server runs: tray icon, start-up box, calibration file saved"

# While it runs, neither an install over it nor an uninstall replaces or removes its files.
cp "$prog/QVX_Server.exe" "$work/server.before"
status=0
wine_fg "$setup" /S >/dev/null || status=$?
[ "$status" -eq 2 ] || fail "QVX_Setup.exe /S over the running server ended with status $status, not 2"
status=0
# In place (_?=), so its status is its own; the path after _?= must reach it unquoted, which only
# cmd's command line allows.
(cd "$prog" && wine_fg cmd /c "Uninstall.exe /S _?=$prog_win" >/dev/null) || status=$?
[ "$status" -eq 2 ] || fail "the uninstaller beside the running server ended with status $status, not 2"
cmp -s "$prog/QVX_Server.exe" "$work/server.before" || fail "the running server's file was replaced"
[ -f "$prog/Uninstall.exe" ] && [ -n "$(reg_value "$uninstall_key" DisplayName)" ] ||
  fail "the uninstaller removed something while the server ran"
note "install and uninstall refused while the server runs"

wine_fg "$helper" post QVX_Server 0x0111 32774 || fail "no window titled QVX_Server"
wait_for 5 ended "$server_pid" || fail "Exit did not end the installed server"
wait_for 3 eval '[ "$(tray_red_pixels)" -eq 0 ]' || fail "the tray icon stayed after Exit"

wine_bg "$prog/Driver/Portwright.exe"
text=$(wine_fg "$helper" answer Portwright 20) || fail "the installed Portwright showed no box"
[ "$text" = "Usb driver install successed!" ] || fail "the installed Portwright said: $text"
wait_for 5 ended "$last_pid" || fail "Portwright did not end after its box"
note "the installed Portwright found its driver package"

# --- the silent uninstall. It runs from a copy of itself in the temporary folder, so the first
# process ends at once: the install folder's going is awaited.
wine_fg "$prog/Uninstall.exe" /S >/dev/null || fail "Uninstall.exe /S failed with status $?"
wait_for 30 eval '[ ! -e "$prog" ]' || fail "the install folder stayed: $(find "$prog" | head -20)"
[ ! -e "$menu" ] || fail "the Start-menu folder stayed: $(ls "$menu")"
reg_value "$uninstall_key" DisplayName >/dev/null && fail "the uninstall entry stayed"
reg_value "$run_key" "Velmora Server" >/dev/null && fail "the Run value stayed"
cmp -s "$cfg" "$work/qvx.cfg.saved" || fail "the user's calibration file did not stay as it was"
note "uninstalled: nothing left but the user's calibration file"
echo "PASS: setup"
