#!/bin/sh
# Portwright on Linux against a temporary root, with no display (the text on standard output): the
# rule beside the program is copied into etc/udev/rules.d and the success text shown; without the
# rule, or where the rules folder cannot be made, the failure text and nothing installed.
# usage: portwright_test.sh PORTWRIGHT RULE
set -eu
portwright=$1 rule=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY PORTWRIGHT_DESTDIR="$2" "$1"; }

mkdir -p "$dir/with" "$dir/without"
cp "$portwright" "$dir/with/portwright"
cp "$portwright" "$dir/without/portwright"
cp "$rule" "$dir/with/VelmoraDevice.rules"

out=$(run "$dir/with/portwright" "$dir/root")
[ "$out" = "Usb driver install successed!" ] || fail "with the rule: '$out'"
installed="$dir/root/etc/udev/rules.d/VelmoraDevice.rules"
cmp -s "$rule" "$installed" || fail "the rule was not copied"
[ "$(stat -c %a "$installed")" = 644 ] || fail "the rule's mode is $(stat -c %a "$installed")"
[ -z "$(find "$dir/root" -name '*.tmp')" ] || fail "a temporary file was left"
# Run again over an installed rule: replaced, the same text.
out=$(run "$dir/with/portwright" "$dir/root")
[ "$out" = "Usb driver install successed!" ] || fail "a second install: '$out'"

out=$(run "$dir/without/portwright" "$dir/root2")
[ "$out" = "Usb driver install failed!" ] || fail "without the rule: '$out'"
[ ! -e "$dir/root2/etc/udev/rules.d/VelmoraDevice.rules" ] || fail "a rule was installed without one"

: >"$dir/blocked"
out=$(run "$dir/with/portwright" "$dir/blocked")
[ "$out" = "Usb driver install failed!" ] || fail "an unwritable root: '$out'"
echo "portwright: all checks passed"
