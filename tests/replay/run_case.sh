#!/bin/sh
# Runs one replay scenario: the board script in CASE, played by qvx_replay with the options of its
# "#! " line, must print exactly the lines marked "#> " in it. The files a scenario asks for are made
# for the run (prepare_case.sh); each "#cfg " line must then be a line of the calibration file.
# usage: run_case.sh REPLAY CASE [EMULATOR]
set -eu
replay=$1 case=$2 emulator=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/prepare_case.sh"
sed -n 's/^#> \{0,1\}//p' "$case" >"$work/expected"
# shellcheck disable=SC2086 # the options are words
$emulator "$replay" $args "$case" | tr -d '\r' >"$work/actual"
diff -u "$work/expected" "$work/actual"
sed -n 's/^#cfg //p' "$case" | while IFS= read -r line; do
  tr -d '\r' <"$cfg" | grep -Fqx -- "$line" || { echo "calibration file lacks: $line"; cat "$cfg"; exit 1; }
done
