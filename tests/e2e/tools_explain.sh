#!/bin/sh
# Every program explains itself: --help (its usage first, status 0), --version ("NAME VERSION",
# status 0), and an unknown option or a missing value (the usage on standard error, then the reason,
# status 2). Each TOOL is NAME=PATH; EMULATOR (Wine) runs them where they are Windows programs.
# usage: tools_explain.sh VERSION EMULATOR TOOL...
set -u
version=$1 emulator=$2
shift 2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

# The option of each program that takes a value; the installer has none.
value_option() {
  case $1 in
    qvx_server) echo --settings ;;
    qvx_probe) echo --device ;;
    qvx_boardsim) echo --listen ;;
    qvx_replay) echo --cfg ;;
    *) echo "" ;;
  esac
}

# STATUS STREAM LINE WANT PROGRAM ARGS...: line LINE (a number, or $ for the last) of STREAM (out or
# err) must start with WANT. The reason is the last line: the usage comes first, in as many lines as
# it takes.
expect() {
  status=$1 stream=$2 line=$3 want=$4
  shift 4
  $emulator "$@" >"$dir/out" 2>"$dir/err" </dev/null
  actual=$?
  tr -d '\r' <"$dir/$stream" >"$dir/text"  # a Windows program's text mode writes CRLF
  got=$(sed -n "${line}p" "$dir/text")
  case $got in
    "$want"*) ok=1 ;;
    *) ok=0 ;;
  esac
  if [ "$actual" -ne "$status" ] || [ "$ok" -ne 1 ]; then
    echo "FAIL: $* gave status $actual (want $status) and $stream line $line \"$got\" (want \"$want\"):"
    cat "$dir/out" "$dir/err"
    failures=$((failures + 1))
  fi
}

for tool in "$@"; do
  name=${tool%%=*} path=${tool#*=}
  expect 0 out 1 "usage: $name" "$path" --help
  expect 0 out 1 "$name $version" "$path" --version
  [ "$(tr -d '\r' <"$dir/out")" = "$name $version" ] || {
    echo "FAIL: $name --version printed more than \"$name $version\""
    failures=$((failures + 1))
  }
  expect 2 err 1 "usage: $name" "$path" --no-such-option
  expect 2 err '$' "$name: unknown option --no-such-option" "$path" --no-such-option
  option=$(value_option "$name")
  if [ -n "$option" ]; then
    expect 2 err 1 "usage: $name" "$path" "$option"
    expect 2 err '$' "$name: $option needs a value" "$path" "$option"
  fi
done

[ "$failures" -eq 0 ] && echo "every program explains itself"
exit "$failures"
