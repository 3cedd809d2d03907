#!/bin/sh
# Installs what the build needs on Debian 12: "demo" for the Linux programs, "all" for every preset
# and test (mingw-w64 and Wine for the Windows build, clang for the fuzzers, Xvfb for desktop tests,
# Qt 6, Xlib, XTest and XInput 2 for the Linux desktop program, trayer as the tests' tray host,
# TigerVNC's Xvnc and xrandr for the tests of two monitors, time for the tests' resident-set figures,
# dpkg-dev and lintian for the Debian package, dbus-daemon for a private bus of the wake-up test;
# for Wayland: the client library, protocols, xkbcommon and Qt's platform, and as the tests' desktop
# a headless sway, grim for screenshots and waybar as the tray host).
set -eu
profile=${1:-all}

demo_packages="cmake ninja-build g++ libgtest-dev"
all_packages="$demo_packages libbenchmark-dev clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 fonts-wine
  xvfb xauth xdotool x11-utils imagemagick nsis
  qt6-base-dev libx11-dev libxtst-dev libxi-dev trayer fonts-dejavu-core time dbus-daemon
  tigervnc-standalone-server x11-xserver-utils
  dpkg-dev lintian
  libwayland-dev wayland-protocols libxkbcommon-dev qt6-wayland sway grim waybar dbus-bin"

case "$profile" in
  demo) packages=$demo_packages ;;
  all) packages=$all_packages ;;
  *) echo "usage: $0 [demo|all]" >&2; exit 2 ;;
esac

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
echo "installing:$missing"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y $missing
