#!/bin/sh
# Every program that reads a file it is given by name, given something that is not a regular file:
# a FIFO (whose open or read would wait for a writer for ever), a link to /dev/zero (read without
# end) and a sparse file of 3 GB (beyond every bound). Each must end, or for the server go on as for
# a missing file, within 3 s with its documented status and the reason, its peak resident set small.
# usage: not_a_file.sh BOARDSIM REPLAY PROBE SERVER SETTING SCRIPT
set -u
[ -x /usr/bin/time ] || { echo "skipped: /usr/bin/time (package time) is not installed"; exit 77; }
boardsim=$1 replay=$2 probe=$3 server=$4 setting=$5 script=$6
dir=$(mktemp -d)
srv=""
trap '[ -z "$srv" ] || kill -KILL "$srv" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
failures=0
max_rss_kb=204800  # room for a sanitizer build, and far below what /dev/zero or the 3 GB file would take
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

make_thing() {  # KIND PATH
  rm -rf "$2"
  case $1 in
    fifo) mkfifo "$2" ;;
    zero) ln -s /dev/zero "$2" ;;
    huge) truncate -s 3G "$2" ;;
  esac
}
reason_of() {  # KIND
  case $1 in huge) echo "larger than" ;; *) echo "not a regular file" ;; esac
}

# A program that ends: STATUS MESSAGE COMMAND...; killed after 3 s.
ends() {
  status=$1 message=$2
  shift 2
  timeout -s KILL 3 /usr/bin/time -f '%M' -o "$dir/rss" "$@" >"$dir/out" 2>&1
  actual=$?
  rss=$(tail -1 "$dir/rss" 2>/dev/null)
  if [ "$actual" -ne "$status" ] || ! grep -qF -- "$message" "$dir/out"; then
    fail "$* gave status $actual (want $status, with \"$message\"): $(head -c 400 "$dir/out")"
  elif [ "${rss:-0}" -gt "$max_rss_kb" ]; then
    fail "$* peaked at $rss kB"
  fi
}

# The server goes on as for a missing file: it reaches the start-up box of a missing calibration
# within 3 s and ends on SIGTERM. ENV... and its own arguments follow.
server_goes_on() {  # WHAT ENV...
  what=$1
  shift
  env "$@" DISPLAY= WAYLAND_DISPLAY= XDG_RUNTIME_DIR="$dir/runtime" "$dir/prog/qvx_server" >"$dir/out" 2>&1 &
  srv=$!
  i=0
  until grep -q "messagebox Server|Setting be changed,Recalibrate!" "$dir/out"; do
    i=$((i + 1))
    if [ "$i" -gt 30 ]; then fail "the server with $what did not go on within 3 s: $(head -c 400 "$dir/out")"; break; fi
    sleep 0.1
  done
  rss=$(awk '/^VmHWM/ { print $2 }' /proc/"$srv"/status 2>/dev/null)
  [ "${rss:-0}" -le "$max_rss_kb" ] || fail "the server with $what peaked at $rss kB"
  kill -TERM "$srv" 2>/dev/null
  i=0
  while kill -0 "$srv" 2>/dev/null && [ "$i" -lt 30 ]; do i=$((i + 1)); sleep 0.1; done
  if kill -0 "$srv" 2>/dev/null; then
    fail "the server with $what did not end on SIGTERM"
    kill -KILL "$srv"
  fi
  wait "$srv"
  actual=$?
  srv=""
  [ "$actual" -eq 0 ] || fail "the server with $what ended with status $actual"
}

mkdir -p "$dir/prog" "$dir/runtime" "$dir/home/Documents/Velmora Files" "$dir/config/qvx"
chmod 700 "$dir/runtime"
cp "$server" "$dir/prog/qvx_server"  # the language files are read beside the program
home="HOME=$dir/home"
config="XDG_CONFIG_HOME=$dir/config"
thing=$dir/thing

for kind in fifo zero huge; do
  make_thing "$kind" "$thing"
  why=$(reason_of "$kind")
  ends 1 "cannot read $thing: $why" "$boardsim" --listen "$dir/b.sock" "$thing"
  ends 1 "cannot read $thing: $why" "$replay" "$thing"
  ends 1 "cannot read settings $thing: $why" "$replay" --settings "$thing" "$script"
  ends 1 "cannot read the calibration file $thing: $why" "$replay" --cfg "$thing" "$script"
  ends 1 "cannot read the calibration file $thing: $why" \
    "$probe" --accuracy --calibration "$thing" --device "$dir/none"
  ends 2 "cannot read the settings file $thing: $why" env DISPLAY= WAYLAND_DISPLAY= "$server" --settings "$thing"
  ends 1 "cannot read the settings file $thing: $why" env DISPLAY= WAYLAND_DISPLAY= "$setting" --settings "$thing" --list

  # What the server finds for itself: the calibration file, a language file, the settings file on
  # the search path, the file that names the documents folder.
  cfg="$dir/home/Documents/Velmora Files/qvx.cfg"
  make_thing "$kind" "$cfg"
  server_goes_on "a calibration file that is $kind" "$home" "$config"
  rm -f "$cfg"
  make_thing "$kind" "$dir/prog/Bad.lng"
  server_goes_on "a language file that is $kind" "$home" "$config"
  rm -f "$dir/prog/Bad.lng"
  make_thing "$kind" "$dir/config/qvx/QVX_Server.ini"
  server_goes_on "a settings file that is $kind" "$home" "$config"
  rm -f "$dir/config/qvx/QVX_Server.ini"
  make_thing "$kind" "$dir/config/user-dirs.dirs"
  server_goes_on "a user-dirs.dirs that is $kind" "$home" "$config"
  rm -f "$dir/config/user-dirs.dirs"
done

[ "$failures" -eq 0 ] && echo "every program refuses what is not a file"
exit "$failures"
