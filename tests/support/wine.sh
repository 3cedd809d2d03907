# Sourced by the Windows end-to-end scripts after desktop.sh: a Wine prefix of the tests' own, Wine
# programs run in it without Wine's services holding our output open, and Wine's server ended with
# the rest of what the script started.

# The prefix WORK/prefix with HOME at WORK/home (the prefix's documents folder is HOME, so nothing
# reaches the real one), and RUN made afresh for this run's files and Wine's own output (wine_log).
# DLL_OVERRIDES are further WINEDLLOVERRIDES entries; without Mono and Gecko no prompt comes up, and
# without the debugger a crash ends the program at once.
# The built Windows programs the end-to-end scripts drive, and the real ImageMagick (another
# `convert` may come first on PATH).
wine_test_programs() {  # BUILD_DIR
  server_folder="$1/server/shell/win32"
  server="$server_folder/QVX_Server.exe"
  setting="$server_folder/Setting/QVX_Server_Setting.exe"
  portwright="$1/installer/win32/Portwright.exe"
  boardsim="$1/tools/boardsim/qvx_boardsim.exe"
  helper="$1/tests/win32_e2e/qvx_e2e_helper.exe"
  driver="$1/tests/win32_setting_program/qvx_setting_driver.exe"
  convert=/usr/bin/convert
  import=/usr/bin/import
}

wine_prefix() {  # WORK RUN [DLL_OVERRIDES]
  export WINEPREFIX="$1/prefix" HOME="$1/home" WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d${3:+;$3}"
  wine_log=$2
  rm -rf "$wine_log" "$HOME/Velmora Files"
  mkdir -p "$wine_log" "$HOME"
  end_at_exit wine_end
}
wine_end() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

prepare_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i </dev/null >/dev/null 2>&1 || true
  fi
  # Without a window manager Wine ignores input to a new window for a while unless it manages none.
  wine_fg reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
}

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
# Wine programs never write to our stdout: its services would keep it open after the test.
wine_bg() { wine "$@" </dev/null >>"$wine_log/wine.out" 2>&1 & end_at_exit $!; last_pid=$!; }
# Their console output ends its lines in CR LF.
wine_fg() {
  status=0
  wine "$@" </dev/null >"$wine_log/fg.out" 2>>"$wine_log/wine.out" || status=$?
  tr -d '\r' <"$wine_log/fg.out"
  return "$status"
}
