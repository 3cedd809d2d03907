#!/bin/sh
# What the programs say when the board does not work. qvx_probe --list against a sysfs tree of the
# test's own (two hidraw nodes, one this user may not open) and the DevicePath the settings name;
# qvx_server --verbose on a settings file with bad lines and a device that is not there names each
# bad line once, the device's path and reason once over its attempts, and the tray tip's second
# line; qvx_server_setting --check lists the same lines with status 1, and says nothing is wrong
# with status 0 on a clean file.
# usage: diagnostics.sh PROBE SERVER SETTING
set -eu
probe=$1 server=$2 setting=$3
dir=$(mktemp -d)
srv=""
trap 'kill $srv 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$dir"' EXIT
failures=0
fail() {
  echo "FAIL: $1:"
  [ -f "${2:-}" ] && cat "$2"
  failures=$((failures + 1))
}
# count TEXT FILE: how many lines of FILE hold TEXT.
count() { grep -cF -- "$1" "$2" || true; }

# --- qvx_probe --list. The nodes are character devices (as /dev/null), which needs root to make;
# the unreadable one is refused to a user without rights, so as root the probe runs as nobody.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && mknod "$dir/try" c 1 3 2>/dev/null; then
  rm -f "$dir/try"
  sys="$dir/sys/class/hidraw"
  mkdir -p "$sys/hidraw0/device" "$sys/hidraw1/device" "$dir/dev" "$dir/cfg/qvx"
  printf 'MAJOR=247\nMINOR=0\nDEVNAME=hidraw0\n' >"$sys/hidraw0/uevent"
  printf 'HID_ID=0003:00001A2B:00003C4D\nHID_NAME=Velmora Board\n' >"$sys/hidraw0/device/uevent"
  printf 'MAJOR=247\nMINOR=1\nDEVNAME=hidraw1\n' >"$sys/hidraw1/uevent"
  printf 'HID_ID=0003:0000046D:0000C52B\nHID_NAME=USB Receiver\n' >"$sys/hidraw1/device/uevent"
  mknod -m 666 "$dir/dev/hidraw0" c 1 3
  mknod -m 600 "$dir/dev/hidraw1" c 1 3
  printf '[QVX_Server]\nDevicePath=%s\n' "$dir/dev/Test03Device0" >"$dir/cfg/qvx/QVX_Server.ini"
  chmod -R a+rX "$dir"
  XDG_CONFIG_HOME="$dir/cfg" QVX_SYSFS_ROOT="$dir/sys" QVX_DEV_ROOT="$dir/dev" \
    setpriv --reuid=65534 --regid=65534 --clear-groups "$probe" --list >"$dir/list" 2>&1 || fail "--list failed" "$dir/list"
  grep -qx "$dir/dev/hidraw0 1a2b:3c4d \"Velmora Board\": can open" "$dir/list" || fail "--list: the readable node" "$dir/list"
  grep -q "^$dir/dev/hidraw1 046d:c52b \"USB Receiver\": cannot open: permission denied: .*udev rule" "$dir/list" ||
    fail "--list: the unreadable node" "$dir/list"
  grep -q "^$dir/dev/Test03Device0 (the DevicePath setting): cannot open: no such device" "$dir/list" ||
    fail "--list: the settings' path" "$dir/list"
  [ "$(wc -l <"$dir/list")" = 3 ] || fail "--list: not one line each" "$dir/list"
  # Without --device the probe opens the settings' path, not the built-in default.
  status=0
  XDG_CONFIG_HOME="$dir/cfg" "$probe" --seconds 1 >"$dir/probe" 2>&1 || status=$?
  grep -q "connect failed: $dir/dev/Test03Device0: no such device" "$dir/probe" && [ "$status" = 1 ] ||
    fail "the probe did not take the settings' DevicePath" "$dir/probe"
else
  echo "diagnostics: qvx_probe --list needs root (mknod, setpriv) here; left out"
fi

# --- The settings problems and the device's reason in the server's log.
cat >"$dir/bad.ini" <<INI
; the line numbers below are what the log names
[QVX_Server]
TouchMode=7
RightClick_Delayvalue=abc
DevicePath=$dir/missing-board
this is junk
Brightness=3
TouchMode=1
RightClick=2
INI
printf '[QVX_Server]\r\nTouchMode=2\r\nRightClick=1\r\n; a comment\r\n\r\n[Other]\r\nAnything=at all\r\n' >"$dir/clean.ini"
mkdir -p "$dir/home/Documents" "$dir/runtime"
chmod 700 "$dir/runtime"
HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" DISPLAY= WAYLAND_DISPLAY= \
  "$server" --verbose --settings "$dir/bad.ini" >"$dir/out" 2>"$dir/err" &
srv=$!
sleep 4  # the attempts at start and after 3 s
kill -TERM "$srv"
wait "$srv" || true
srv=""
for want in "settings: line 3: TouchMode=7 is not 1 or 2; 7 is used as it is" \
  "settings: line 4: RightClick_Delayvalue=abc is not a number; the value in use stays (at start: the default 1000)" \
  'settings: line 6: "this is junk" is not NAME=VALUE; ignored' \
  "settings: line 7: unknown setting Brightness; ignored" \
  "settings: line 8: TouchMode again; the first, at line 3, is used" \
  "settings: line 9: RightClick=2 is not 0 or 1; it counts as on" \
  "connect: cannot open $dir/missing-board: no such device" \
  "tray tip: DisConnect! | no such device: $dir/missing-board"; do
  [ "$(count "$want" "$dir/err")" = 1 ] || fail "the log does not say once: $want" "$dir/err"
done
[ "$(count "connect: opening the device" "$dir/err")" = 1 ] || fail "the failing attempts are not quiet" "$dir/err"
[ "$(count "settings: " "$dir/err")" = 6 ] || fail "the log names other settings lines" "$dir/err"

# --- qvx_server_setting --check.
status=0
"$setting" --check --settings "$dir/bad.ini" >"$dir/check" 2>&1 || status=$?
[ "$status" = 1 ] || fail "--check on the bad file: status $status" "$dir/check"
[ "$(wc -l <"$dir/check")" = 6 ] || fail "--check on the bad file: not the six lines" "$dir/check"
grep -qx "line 7: unknown setting Brightness; ignored" "$dir/check" || fail "--check: the unknown name" "$dir/check"
status=0
"$setting" --check --settings "$dir/clean.ini" >"$dir/check" 2>&1 || status=$?
[ "$status" = 0 ] && [ "$(cat "$dir/check")" = "no problems" ] || fail "--check on a clean file: status $status" "$dir/check"

[ "$failures" -eq 0 ] && echo "diagnostics: the probe's list, the server's log and --check say what is wrong"
exit "$failures"
