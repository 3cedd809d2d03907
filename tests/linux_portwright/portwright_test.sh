#!/bin/sh
# Portwright on Linux against a temporary root, with no display (the text on standard output): the
# rule beside the program is copied into etc/udev/rules.d under a name that sorts before the seat
# rules, and the success text shown; --ids puts the board's ids in it; the example's ids give a
# warning naming --ids; without the rule, where the rules folder cannot be made, and as a user
# without rights, the failure text with the reason, status 1, and nothing installed.
# usage: portwright_test.sh PORTWRIGHT RULE
set -eu
portwright=$1 rule=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
# run PROGRAM ROOT [OPTION...]: standard output in $out, standard error in $err, the status in $status.
run() {
  program=$1 root=$2
  shift 2
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY PORTWRIGHT_DESTDIR="$root" "$program" "$@" >"$dir/out" 2>"$dir/err" || status=$?
  out=$(cat "$dir/out") err=$(cat "$dir/err")
}

name=$(basename "$rule")
# udev reads the rules of all its folders in the order of their names; 73-seat-late.rules acts on
# the uaccess tag, so the rule must come before it.
[ "$(printf '%s\n73-seat-late.rules\n' "$name" | LC_ALL=C sort | head -n 1)" = "$name" ] ||
  fail "$name sorts after 73-seat-late.rules"

mkdir -p "$dir/with" "$dir/old" "$dir/without"
for d in with old without; do cp "$portwright" "$dir/$d/portwright"; done
cp "$rule" "$dir/with/$name"
cp "$rule" "$dir/old/VelmoraDevice.rules"  # a package built with the former name
installed="$dir/root/etc/udev/rules.d/$name"

run "$dir/with/portwright" "$dir/root"
[ "$status" = 0 ] || fail "with the rule: status $status"
case $out in "Usb driver install successed!"*) ;; *) fail "with the rule: '$out'" ;; esac
case $err in *"--ids"*) ;; *) fail "the example's ids gave no warning naming --ids: '$err'" ;; esac
cmp -s "$rule" "$installed" || fail "the rule was not copied"
[ "$(stat -c %a "$installed")" = 644 ] || fail "the rule's mode is $(stat -c %a "$installed")"
[ -z "$(find "$dir/root" -name '*.tmp')" ] || fail "a temporary file was left"

# Again, with the board's ids: replaced, and no warning.
run "$dir/with/portwright" "$dir/root" --ids 1A2B:3c4d
[ "$status" = 0 ] && [ "$out" = "Usb driver install successed!" ] || fail "with --ids: $status '$out'"
[ -z "$err" ] || fail "with --ids it warned: '$err'"
grep -q 'ATTRS{idVendor}=="1a2b", ATTRS{idProduct}=="3c4d"' "$installed" || fail "the ids are not in the rule: $(cat "$installed")"
! grep 'ATTRS' "$installed" | grep -q '1234\|5678' || fail "the example's ids are left"

run "$dir/old/portwright" "$dir/rootold" --ids 1a2b:3c4d
[ "$status" = 0 ] && [ -e "$dir/rootold/etc/udev/rules.d/$name" ] || fail "the former name beside it: $status '$out'"

for bad in 1a2b 1a2b:3c4 xyzw:3c4d; do
  run "$dir/with/portwright" "$dir/rootbad" --ids "$bad"
  [ "$status" = 2 ] || fail "--ids $bad: status $status"
done
[ ! -e "$dir/rootbad" ] || fail "a bad --ids installed something"

run "$dir/without/portwright" "$dir/root2"
[ "$status" = 1 ] || fail "without the rule: status $status"
case $out in "Usb driver install failed!"*"no rule beside portwright"*) ;; *) fail "without the rule: '$out'" ;; esac
[ ! -e "$dir/root2/etc/udev/rules.d/$name" ] || fail "a rule was installed without one"

: >"$dir/blocked"
run "$dir/with/portwright" "$dir/blocked"
[ "$status" = 1 ] || fail "an unwritable root: status $status"
case $out in "Usb driver install failed!"*"$dir/blocked"*) ;; *) fail "an unwritable root: '$out'" ;; esac

# A user without rights: as root, run as nobody against a root only root may write.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  mkdir -p "$dir/locked"
  chmod 755 "$dir" "$dir/with"
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY PORTWRIGHT_DESTDIR="$dir/locked" \
    setpriv --reuid=65534 --regid=65534 --clear-groups "$dir/with/portwright" >"$dir/out" 2>"$dir/err" || status=$?
  [ "$status" = 1 ] || fail "as a user without rights: status $status"
  grep -q "permission denied" "$dir/err" || fail "as a user without rights: $(cat "$dir/err")"
  [ ! -e "$dir/locked/etc" ] || fail "a user without rights installed something"
elif [ "$(id -u)" != 0 ]; then
  run "$dir/with/portwright" ""  # the real /etc, which this user may not write
  [ "$status" = 1 ] && grep -q "permission denied" "$dir/err" || fail "as a user without rights: $status '$err'"
else
  echo "portwright: no setpriv, the check as a user without rights is left out"
fi
echo "portwright: all checks passed"
