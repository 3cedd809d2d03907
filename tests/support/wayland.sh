# Sourced after desktop.sh by the end-to-end scripts that need a Wayland desktop: a headless sway of
# the script's own, its session bus, a bar as the tray host, screenshots. Sway refuses to run as
# root, so it and every client of the test run as "nobody" (wl_uid: the bus wants an account), with a runtime
# folder and a home of its own under the script's temporary folder (make_temp_dir first).

wl_uid=${QVX_TEST_WAYLAND_UID:-$(id -u nobody)}
wl_support=$(cd "$(dirname "$0")/../support" && pwd)
wl_runtime="" wl_home=""

# Runs COMMAND... as the Wayland user in the desktop's environment (WAYLAND_DISPLAY, the bus), with
# nothing else of root's environment but the sanitizers' options of the run: anything else goes as
# `as_wl_user env VAR=VALUE COMMAND...`.
as_wl_user() {
  setpriv --reuid="$wl_uid" --regid="$wl_uid" --clear-groups env -i PATH=/usr/bin:/bin \
    HOME="$wl_home" XDG_RUNTIME_DIR="$wl_runtime" WAYLAND_DISPLAY=wayland-1 \
    ${wl_bus:+DBUS_SESSION_BUS_ADDRESS=$wl_bus} LANG=C.UTF-8 \
    ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} \
    ${LSAN_OPTIONS:+LSAN_OPTIONS=$LSAN_OPTIONS} ${TSAN_OPTIONS:+TSAN_OPTIONS=$TSAN_OPTIONS} "$@"
}

# A folder the Wayland user may write in (the temporary folder is root's, 0700).
wl_folder() {  # PATH
  mkdir -p "$1" && chown "$wl_uid:$wl_uid" "$1"
}

# Runs COMMAND... in the background as the Wayland user, ended at the script's exit. The job's pid
# ($!) is a shell's, whose end would leave the program running: the program's own pid is kept as
# NAME (wl_pid NAME). The job still ends with the program's exit status (wait $!).
wl_start() {  # NAME COMMAND...
  wl_name=$1; shift
  rm -f "$wl_pids/$wl_name"
  as_wl_user sh -c 'echo $$ >"$0"; exec "$@"' "$wl_pids/$wl_name" "$@" &
  wait_for 5 test -s "$wl_pids/$wl_name" || return 1
  end_at_exit "$(wl_pid "$wl_name")"
}
wl_pid() { cat "$wl_pids/$1"; }

# Makes the program in each VARIABLE one the Wayland user can run: a build tree it cannot reach (a
# checkout in root's home) is copied out, into a folder of the script's.
wl_reachable() {  # VARIABLE...
  for wl_var in "$@"; do
    eval "wl_path=\$$wl_var"
    setpriv --reuid="$wl_uid" --regid="$wl_uid" --clear-groups test -x "$wl_path" 2>/dev/null && continue
    mkdir -p "$temp_dir/wl-bin" && cp "$wl_path" "$temp_dir/wl-bin/" && chmod 755 "$temp_dir/wl-bin" || return 1
    eval "$wl_var=\$temp_dir/wl-bin/\$(basename \"\$wl_path\")"
  done
}

# A headless sway of OUTPUTS outputs (1 unless given), HEADLESS-1 WIDTHxHEIGHT at (0, 0) and the
# others as the configuration places them, with no XWayland; its log in LOG. Any further lines of
# sway's configuration (the other outputs' places) come on standard input (no input: none).
start_sway() {  # WIDTHxHEIGHT LOG [OUTPUTS]
  require_tools sway setpriv
  chmod 755 "$temp_dir"
  wl_runtime=$temp_dir/wl-runtime wl_home=$temp_dir/wl-home
  wl_pids=$temp_dir/wl-pids
  wl_folder "$wl_runtime" && chmod 700 "$wl_runtime" && wl_folder "$wl_home" && wl_folder "$wl_pids" || return 1
  # In a sanitizer build the leak check skips what the toolkit's Wayland platform leaks at exit; on
  # whole stacks, so that the skipping cannot take one of ours. A copy the Wayland user can read.
  cp "$wl_support/lsan_third_party.supp" "$temp_dir/lsan.supp" && chmod 644 "$temp_dir/lsan.supp" || return 1
  LSAN_OPTIONS="suppressions=$temp_dir/lsan.supp:fast_unwind_on_malloc=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  export LSAN_OPTIONS
  {
    echo "output HEADLESS-1 resolution $1 position 0 0"
    echo "xwayland disable"
    echo "default_border none"
    echo "focus_follows_mouse no"
    [ -t 0 ] || cat
  } >"$temp_dir/sway.config"
  chmod 644 "$temp_dir/sway.config"
  # With several outputs, sway 1.7's damage tracking may leave a window that mapped on one output
  # undrawn there while the other output's window shows: every frame redraws the whole output.
  sway_flags=""
  [ "${3:-1}" -eq 1 ] || sway_flags="-D damage=rerender"
  setpriv --reuid="$wl_uid" --regid="$wl_uid" --clear-groups env -i PATH=/usr/bin:/bin HOME="$wl_home" \
    XDG_RUNTIME_DIR="$wl_runtime" WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS="${3:-1}" WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman \
    sway $sway_flags -c "$temp_dir/sway.config" </dev/null >"$2" 2>&1 &
  # Ends after everything started on it, as the X display does.
  display_pid=$!
  wait_for 10 test -S "$wl_runtime/wayland-1"
}

# A session bus for the Wayland user, as wl_bus (the tray's StatusNotifierItem goes over it).
wl_bus=""
start_wl_session_bus() {
  require_tools dbus-daemon
  wl_start bus dbus-daemon --session --nofork --address="unix:path=$wl_runtime/bus" </dev/null >/dev/null 2>&1
  wait_for 10 test -S "$wl_runtime/bus" || return 1
  wl_bus=unix:path=$wl_runtime/bus
}

# Waybar at the top of the output, HEIGHT pixels high, with nothing but the tray (its
# StatusNotifierWatcher and host); its log in LOG. Needs the session bus.
start_waybar() {  # HEIGHT LOG
  require_tools waybar
  wl_folder "$wl_home/.config" && wl_folder "$wl_home/.config/waybar" || return 1
  printf '{ "layer": "top", "position": "top", "height": %s, "modules-right": ["tray"],\n  "tray": { "icon-size": 24, "spacing": 4 } }\n' \
    "$1" >"$wl_home/.config/waybar/config"
  printf '* { font-family: sans-serif; font-size: 12px; }\nwindow#waybar { background: #202020; }\n' \
    >"$wl_home/.config/waybar/style.css"
  chown "$wl_uid:$wl_uid" "$wl_home/.config/waybar/config" "$wl_home/.config/waybar/style.css"
  wl_start waybar waybar </dev/null >"$2" 2>&1
  wait_for 10 wl_tray_watcher_up
}
wl_tray_watcher_up() {
  as_wl_user dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null | grep -q true
}

# A screenshot of the whole output as FILE (a PNG the Wayland user may write).
wl_shot() {  # FILE
  as_wl_user grim "$1"
}

# Ends the script as skipped (77) when Qt has no Wayland platform (qt6-wayland).
require_qt_wayland() {
  for plugin in /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so; do
    [ -e "$plugin" ] && return 0
  done
  echo "SKIP: Qt's Wayland platform is missing (qt6-wayland; scripts/install-deps.sh)"
  exit 77
}
