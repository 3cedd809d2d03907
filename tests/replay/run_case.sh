#!/bin/sh
# Runs one replay scenario: the board script in CASE, played by qvx_replay with the options of its
# "#! " line, must print exactly the lines marked "#> " in it.
# usage: run_case.sh REPLAY CASE [EMULATOR]
set -eu
replay=$1 case=$2 emulator=${3:-}
expected=$(mktemp) actual=$(mktemp)
trap 'rm -f "$expected" "$actual"' EXIT
sed -n 's/^#> \{0,1\}//p' "$case" >"$expected"
args=$(sed -n 's/^#! //p' "$case" | head -n 1)
# shellcheck disable=SC2086 # the options are words
$emulator "$replay" $args "$case" | tr -d '\r' >"$actual"
diff -u "$expected" "$actual"
