#!/bin/sh
# QVX_Server.exe's debug log under Wine, on an X server of its own: with QVX_LOG=debug the program,
# which has no command line, appends the log to "Velmora Files\qvx_debug.log" in the documents
# folder: its start line with the version, the connection's steps and replies, the RunState change
# and a tap's injected events, each after its time in ms.
# usage: win32_debug_log.sh BUILD_DIR SCRIPT VERSION (absolute paths)
# Exit 77 (skipped) on a machine without the X tools; scripts/install-deps.sh installs them.
set -eu
build=$1 script=$2 version=$3
. "$(dirname "$0")/../support/desktop.sh"
. "$(dirname "$0")/../support/wine.sh"
require_tools Xvfb wine wineserver
wine_test_programs "$build"

# The Windows end-to-end tests' prefix (they run one at a time with this one), whose documents
# folder is $HOME.
wine_prefix "$build/wine-e2e" "$build/wine-e2e/debug_log"
log="$HOME/Velmora Files/qvx_debug.log"

fail() { echo "FAIL: $*"; [ -f "$log" ] && { echo "the log:"; cat "$log"; }; exit 1; }
logged() { grep -Eq "^[0-9]+\.[0-9]{3} $1" "$log" 2>/dev/null; }

start_display 1024x768 || fail "the X server did not start"
prepare_prefix
wine_fg reg delete 'HKLM\Software\QVX_Server' /f /reg:32 >/dev/null || true
wine_fg reg add 'HKLM\Software\QVX_Server' /v DevicePath /t REG_SZ /d '\\.\pipe\qvx_debug_log' /f /reg:32 >/dev/null
wine_bg "$boardsim" --listen '\\.\pipe\qvx_debug_log' "$(winpath "$script")"
QVX_LOG=debug wine "$server" </dev/null >>"$wine_log/wine.out" 2>&1 &  # Wine hands the variable on
end_at_exit $!
# The start-up box asks for a calibration; answered as a user would.
wine_fg "$helper" answer Server 30 >/dev/null || fail "no start-up box"

wait_for 30 logged 'inject mouse 8005 ' || fail "no tap's release in the log within 30 s"
for want in "QVX_Server.exe $version started" 'connect: opening the device' 'command B8 1B' 'reply 88 1B' \
  'connect: connected, extent ' 'state 2' 'inject mouse 8003 '; do
  logged "$want" || fail "the log has no \"$want\""
done
echo "QVX_LOG=debug logs the connection and a tap to $log"
