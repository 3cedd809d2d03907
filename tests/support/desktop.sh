# Sourced by the end-to-end scripts that need a desktop: an X server of their own on a free display,
# the tray host, polls, a temporary folder, and the end of everything they started. At the end the
# last started is asked to end first, whatever has not ended within 10 s (a slow sanitizer exit, a
# hung program) is killed, so the end never waits for ever, and the temporary folder goes last.

# What the script started, to be ended at its exit, the last first: process ids, or the name of a
# function that ends something that is no child of the script (Wine's server), called in its turn.
end_list=""

# Ends the script as skipped (77) when a tool it needs is not installed.
require_tools() {  # TOOL...
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing (scripts/install-deps.sh)"; exit 77; }
  done
}

end_at_exit() { end_list="$1 $end_list"; }
display_pid=""
temp_dir=""

end_all() {
  for entry in $end_list $display_pid; do
    case $entry in
      *[!0-9]*) "$entry" ;;
      *) kill "$entry" 2>/dev/null || true ;;
    esac
  done
  tries=0
  while [ "$tries" -lt 100 ]; do
    alive=""
    for entry in $end_list $display_pid; do
      case $entry in *[!0-9]*) ;; *) kill -0 "$entry" 2>/dev/null && alive=1 ;; esac
    done
    [ -n "$alive" ] || break
    tries=$((tries + 1))
    sleep 0.1
  done
  for entry in $end_list $display_pid; do
    case $entry in
      *[!0-9]*) ;;
      *) kill -KILL "$entry" 2>/dev/null || true; wait "$entry" 2>/dev/null || true ;;
    esac
  done
  [ -z "$temp_dir" ] || rm -rf "$temp_dir"
}
trap end_all EXIT
trap 'exit 1' HUP INT TERM

now_ms() { date +%s%3N; }
ended() { ! kill -0 "$1" 2>/dev/null; }
wait_for() {  # SECONDS COMMAND...: polls the command every 0.1 s
  limit=$(( $1 * 10 )); shift
  i=0
  until "$@"; do
    i=$((i + 1))
    [ "$i" -lt "$limit" ] || return 1
    sleep 0.1
  done
}
# Polls COMMAND (a shell string) every 50 ms for up to MS ms.
poll() { deadline=$(( $(now_ms) + $1 )); shift
  until eval "$@"; do [ "$(now_ms)" -lt "$deadline" ] || return 1; sleep 0.05; done; }

# A folder of the script's own, in the temporary folder ($TMPDIR where it is set).
make_temp_dir() { temp_dir=$(mktemp -d); }

# An X server of the script's own on a free display, WIDTHxHEIGHT at 24 bits per pixel, as DISPLAY.
# Everything else runs on it, so it ends last whenever it was started.
start_display() {  # WIDTHxHEIGHT
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$display_file" 2>/dev/null &
  display_pid=$!
  wait_for 10 test -s "$display_file" || { rm -f "$display_file"; return 1; }
  DISPLAY=:$(cat "$display_file")
  export DISPLAY
  rm -f "$display_file"
}

# A desktop of two monitors as DISPLAY (Xvfb holds only one): TigerVNC's Xvnc of 1824 x 768 with two
# RandR monitors, "Left" 1024 x 768 at (0, 0), the primary, and "Right" 800 x 600 at (1024, 0). Xvnc
# takes no -displayfd here: the first free display from :40 on. Its output goes to LOG.
start_two_monitor_display() {  # LOG
  n=40
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvnc ":$n" -geometry 1824x768 -depth 24 -SecurityTypes None -localhost -nolisten tcp >"$1" 2>&1 &
  display_pid=$!
  DISPLAY=:$n
  export DISPLAY
  wait_for 10 eval 'xdpyinfo >/dev/null 2>&1' || return 1
  xrandr --setmonitor Left 1024/270x768/203+0+0 VNC-0 >/dev/null &&
    xrandr --setmonitor Right 800/211x600/158+1024+0 none >/dev/null &&
    xrandr --listmonitors | grep -q "Monitors: 2"
}

# In a board script being written, from the time t on: keep-alive release reports every 400 ms up
# to START (idle reports do not count as activity), then STATEMENTS..., and t is END.
board_action() {  # START END STATEMENTS...
  while [ "$t" -lt "$1" ]; do echo "at $t"; echo "release"; t=$((t + 400)); done
  echo "at $1"; shift; t=$1; shift
  for statement in "$@"; do echo "$statement"; done
}

# A board of 4096 x 4096 units over the monitor at (mon_x, mon_y), mon_w x mon_h (set by the script):
# the board units of a desktop pixel, and the desktop pixel a board point stands for.
board_x() { echo $(( ($1 - mon_x) * 4096 / mon_w )); }
board_y() { echo $(( ($1 - mon_y) * 4096 / mon_h )); }
ideal_x() { echo $(( mon_x + $1 * mon_w / 4096 )); }
ideal_y() { echo $(( mon_y + $1 * mon_h / 4096 )); }

# Tap N, touched at board (BX, BY), arrived at (GX, GY): says its error and fails past 2 pixels.
check_tap() {  # N BX BY GX GY
  ex=$(ideal_x "$2") ey=$(ideal_y "$3")
  dx=$(($4 - ex)) dy=$(($5 - ey))
  echo "tap $1: board ($2, $3) -> ($4, $5), the place touched ($ex, $ey): error ${dx#-} x ${dy#-} pixels"
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] || fail "tap $1 is off by ($dx, $dy)"
}

# Tap N of the board's, touched at board (BX, BY), as the Nth left release in the logger's LOG:
# waits for it, then checks it as check_tap does.
check_nth_tap() {  # LOG BX BY N
  poll 3000 "grep -q '^release 1 ' '$1' && [ \$(grep -c '^release 1 ' '$1') -ge $4 ]" || fail "no tap $4"
  got=$(grep '^release 1 ' "$1" | sed -n "${4}p")
  check_tap "$4" "$2" "$3" "$(echo "$got" | cut -d' ' -f3)" "$(echo "$got" | cut -d' ' -f4)"
}

# The calibration file that a calibration of the board's monitor (mon_w x mon_h) saved, kept as
# ARTIFACTS/qvx.cfg; with CORNER ("X Y") the monitor's corner it must hold.
check_saved_calibration() {  # FILE ARTIFACTS [CORNER]
  saved=$1
  poll 2000 '[ -f "$saved" ]' || fail "no calibration file"
  cp "$1" "$2/qvx.cfg"
  grep -q "^ScreenX=$mon_w" "$1" && grep -q "^ScreenY=$mon_h" "$1" || fail "the file holds another size"
  [ -z "${3:-}" ] || { grep -q "^MonitorX=${3% *}" "$1" && grep -q "^MonitorY=${3#* }" "$1"; } ||
    fail "the file lacks the monitor's corner"
}

# The tray host: an X system tray of WIDTH x HEIGHT at the top right, where the programs dock their
# icons; its place in tray_x, tray_y, tray_w, tray_h.
tray_x=0 tray_y=0 tray_w=0 tray_h=0
start_tray_host() {  # WIDTH HEIGHT
  trayer --edge top --align right --widthtype pixel --width "$1" --heighttype pixel --height "$2" \
    --transparent false </dev/null >/dev/null 2>&1 &
  end_at_exit $!
  wait_for 10 xdotool search --onlyvisible --name '^panel$' >/dev/null || return 1
  eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name '^panel$' | head -1)" |
    sed -n 's/^X=/tray_x=/p; s/^Y=/tray_y=/p; s/^WIDTH=/tray_w=/p; s/^HEIGHT=/tray_h=/p')"
}
