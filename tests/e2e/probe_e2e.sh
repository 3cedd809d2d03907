#!/bin/sh
# End to end through the real device layer: the simulator plays SCRIPT on DEVICE, the probe connects
# with the real connection sequence and prints what the decoder returns; that must equal EXPECTED.
# usage: probe_e2e.sh BOARDSIM PROBE DEVICE SCRIPT EXPECTED COUNT [EMULATOR]
set -eu
boardsim=$1 probe=$2 device=$3 script=$4 expected=$5 count=$6 emulator=${7:-}
out=$(mktemp)
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -f "$out"' EXIT

$emulator "$boardsim" --listen "$device" "$script" &
sim=$!

# The simulator may take a moment to listen; the probe's open fails until it does.
tries=0
until $emulator "$probe" --device "$device" --count "$count" --seconds 20 >"$out" 2>&1; do
  tries=$((tries + 1))
  if [ "$tries" -ge 50 ] || ! kill -0 "$sim" 2>/dev/null; then
    echo "probe never connected:"; cat "$out"; exit 1
  fi
  sleep 0.2
done
tr -d '\r' <"$out" | diff -u "$expected" - && echo "probe output matches $expected"
