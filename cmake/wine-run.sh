#!/bin/sh
# Runs one Windows program under Wine in a private prefix beside the build, so tests never touch the
# user's own prefix or home folder. The prefix is made once (wineboot), guarded by a lock because CTest
# starts several tests at the same time.
set -eu
build_dir=${QVX_WINE_BUILD_DIR:-$PWD}
while [ ! -f "$build_dir/CMakeCache.txt" ] && [ "$build_dir" != "/" ]; do
  build_dir=$(dirname "$build_dir")
done
export WINEPREFIX="$build_dir/wineprefix"
export HOME="$build_dir/winehome"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
mkdir -p "$HOME"
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  fi
) 9>"$build_dir/wineprefix.lock"
exec wine "$@"
