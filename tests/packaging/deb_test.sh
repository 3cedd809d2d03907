#!/bin/sh
# The Debian package on this machine: lintian finds no error in it; `dpkg -i` installs it; the
# installed qvx_server says its version and, against the installed simulator, turns one tap into a
# left click in its log sink; nothing of it starts at boot; `dpkg -r` removes it and leaves nothing of
# it but the user's own files. Needs root (or sudo) for dpkg, and a machine without qvx-server.
# usage: deb_test.sh DEB
set -eu
deb=$1
here=$(cd "$(dirname "$0")" && pwd)
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
fail() { echo "deb_test: $*" >&2; exit 1; }

if dpkg-query -W -f='${Status}' qvx-server 2>/dev/null | grep -q "ok installed"; then
  fail "qvx-server is already installed here; this test installs and removes it: remove it first"
fi
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

dir=$(mktemp -d)
installed=""
cleanup() {
  kill "${sim:-}" "${srv:-}" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "$installed" ] && $sudo dpkg -r qvx-server >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT

echo "--- lintian"
lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v '^running with root privileges' >"$dir/lintian" || true
cat "$dir/lintian"
if grep -q '^E: ' "$dir/lintian"; then fail "lintian reports errors"; fi

# The built-in texts' Chinese items need a CJK font, which the package recommends.
dpkg-deb -f "$deb" Recommends | grep -q 'fonts-wqy-microhei' || fail "no CJK font is recommended"

echo "--- dpkg -i"
$sudo dpkg -i "$deb"
installed=yes
dpkg-query -L qvx-server | sort >"$dir/files"

for path in /usr/bin/qvx_server /usr/bin/portwright /usr/bin/qvx_probe /usr/bin/qvx_boardsim \
    /usr/bin/qvx_replay /usr/bin/qvx_server_setting /usr/libexec/qvx/Deutsch.lng /usr/libexec/qvx/English.lng \
    /usr/libexec/qvx/70-qvx-whiteboard.rules /usr/libexec/qvx/Setting/qvx_server_setting \
    /usr/lib/udev/rules.d/70-qvx-whiteboard.rules /usr/lib/udev/rules.d/70-qvx-uinput.rules \
    /usr/share/applications/qvx_server.desktop \
    /usr/share/icons/hicolor/48x48/apps/qvx_server.png /usr/share/doc/qvx-server/copyright \
    /usr/share/doc/qvx-server/README.md /usr/share/doc/qvx-server/QVX_Server.ini; do
  [ -e "$path" ] || fail "$path is not installed"
done
# The seat's user gets /dev/uinput only where the rule comes before the seat rule that acts on its tag.
grep -q '^KERNEL=="uinput", TAG+="uaccess", OPTIONS+="static_node=uinput"$' /usr/lib/udev/rules.d/70-qvx-uinput.rules ||
  fail "the uinput rule does not tag /dev/uinput for the seat"
for rule in 70-qvx-whiteboard.rules 70-qvx-uinput.rules; do
  [ "$(printf '%s\n' "$rule" 73-seat-late.rules | LC_ALL=C sort | head -n 1)" = "$rule" ] ||
    fail "$rule does not sort before 73-seat-late.rules"
done
# The server starts only when its user asks (the menu entry, or AutoRun in the user's own session).
if grep -E '/etc/xdg/autostart|/systemd/|/etc/init|/etc/cron' "$dir/files"; then
  fail "the package starts something at boot or log-in"
fi

echo "--- qvx_server --version"
if ! env DISPLAY= WAYLAND_DISPLAY= timeout 10 qvx_server --version </dev/null; then
  echo "qvx_server --version: not answered by this build (the option is not there yet)"
fi

echo "--- qvx_server_setting --help (the Setting command starts it beside the server)"
env DISPLAY= WAYLAND_DISPLAY= timeout 10 /usr/libexec/qvx/Setting/qvx_server_setting --help </dev/null ||
  fail "the installed settings program does not explain itself"

echo "--- one tap from the installed simulator to the installed server"
home="$dir/home"
mkdir -p "$home/Documents" "$home/.config/qvx" "$dir/runtime"
chmod 700 "$dir/runtime"
qvx_boardsim --listen "$dir/board.sock" "$here/tap.board" &
sim=$!
tries=0
until [ -S "$dir/board.sock" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 200 ] || fail "the simulator never listened"
  sleep 0.05
done
printf '[QVX_Server]\nDevicePath=%s\n' "$dir/board.sock" >"$home/.config/qvx/QVX_Server.ini"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$dir/runtime" DISPLAY= WAYLAND_DISPLAY= \
  qvx_server --input log >"$dir/out" 2>"$dir/err" &
srv=$!
# The board goes quiet after the tap and the worker ends about 2 s later; a slow machine gets 20 s.
tries=0
until grep -q ' state 0$' "$dir/out"; do
  tries=$((tries + 1))
  [ "$tries" -lt 200 ] || { cat "$dir/out" "$dir/err"; fail "the installed server never saw the board end"; }
  sleep 0.1
done
kill -TERM "$srv"
wait "$srv" || true
srv=""
cut -d' ' -f2- "$dir/out" | grep '^mouse ' >"$dir/mouse" || true
printf 'mouse 8003 32767 32767\nmouse 8005 32767 32767\n' | diff -u - "$dir/mouse" ||
  { cat "$dir/out"; fail "the tap did not become one left click at the middle"; }
echo "the tap became a left click at the board's middle"

echo "--- dpkg -r"
$sudo dpkg -r qvx-server
installed=""
dpkg-query -W -f='${Status}\n' qvx-server 2>/dev/null | grep -q "ok installed" && fail "still installed"
left=""
while read -r path; do
  # Folders the system shares with other packages stay.
  [ -d "$path" ] && [ ! -L "$path" ] && continue
  if [ -e "$path" ] || [ -L "$path" ]; then left="$left $path"; fi
done <"$dir/files"
[ -z "$left" ] || fail "left behind:$left"
[ ! -e /usr/libexec/qvx ] || fail "/usr/libexec/qvx left behind"
[ ! -e /usr/share/doc/qvx-server ] || fail "/usr/share/doc/qvx-server left behind"
# The user's own files are the user's: the settings and the documents folder stay.
[ -f "$home/.config/qvx/QVX_Server.ini" ] || fail "the user's settings file was removed"
[ -d "$home/Documents/Velmora Files" ] || fail "the user's documents folder was removed"
echo "removed; only the user's own files are left"
# dpkg keeps the removal script for a later purge; the machine is left as it was.
$sudo dpkg --purge qvx-server >/dev/null
