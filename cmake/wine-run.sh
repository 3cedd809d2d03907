#!/bin/sh
# Runs one Windows program under Wine in a private prefix beside the build, so tests never touch the
# user's own prefix or home folder. The prefix is made once (wineboot), guarded by a lock because CTest
# starts several tests at the same time.
#
# A program that starts Wine's server also starts its service processes, and they keep the program's
# stdout open until they exit, so CTest would wait about two seconds after every program. So the
# server is started here, apart from our output and with a persistence of 30 s, and the services
# with a program of Wine's own; later programs find them running. Everything exits by itself 30 s
# after the last program.
set -eu
build_dir=${QVX_WINE_BUILD_DIR:-$PWD}
while [ ! -f "$build_dir/CMakeCache.txt" ] && [ "$build_dir" != "/" ]; do
  build_dir=$(dirname "$build_dir")
done
export WINEPREFIX="$build_dir/wineprefix"
export HOME="$build_dir/winehome"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
persistence_s=30  # one server for a whole run of tests, not one per test
mkdir -p "$HOME"
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
    wineserver -w || true  # writes the registry out
  fi
  # Exit status 0: no server was running for this prefix, and now one is.
  if wineserver -p"$persistence_s" </dev/null >/dev/null 2>&1 9>&-; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$build_dir/wineprefix.lock"
exec wine "$@"
