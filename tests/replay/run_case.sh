#!/bin/sh
# Runs one replay scenario: the board script in CASE, played by qvx_replay with the options of its
# "#! " line, must print exactly the lines marked "#> " in it. "@CFG@" in the options stands for a
# calibration file made for the run, holding the "#< " lines of CASE; each "#cfg " line must then
# be a line of that file after the run.
# usage: run_case.sh REPLAY CASE [EMULATOR]
set -eu
replay=$1 case=$2 emulator=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed -n 's/^#> \{0,1\}//p' "$case" >"$work/expected"
cfg="$work/qvx.cfg"
if grep -q '^#< ' "$case"; then sed -n 's/^#< //p' "$case" >"$cfg"; fi
args=$(sed -n 's/^#! //p' "$case" | head -n 1 | sed "s|@CFG@|$cfg|g")
# shellcheck disable=SC2086 # the options are words
$emulator "$replay" $args "$case" | tr -d '\r' >"$work/actual"
diff -u "$work/expected" "$work/actual"
sed -n 's/^#cfg //p' "$case" | while IFS= read -r line; do
  tr -d '\r' <"$cfg" | grep -Fqx -- "$line" || { echo "calibration file lacks: $line"; cat "$cfg"; exit 1; }
done
