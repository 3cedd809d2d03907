#!/bin/sh
# End to end through the real device layer: the simulator plays SCRIPT on DEVICE, the probe connects
# with the real connection sequence and prints what the decoder returns; that must equal EXPECTED.
# usage: probe_e2e.sh BOARDSIM PROBE DEVICE SCRIPT EXPECTED COUNT [EMULATOR]
# With EMULATOR (Wine) each program start costs up to a second, and the first one sets up the prefix.
set -eu
boardsim=$1 probe=$2 device=$3 script=$4 expected=$5 count=$6 emulator=${7:-}
connect_deadline_s=60  # covers a first Wine start, which builds the prefix
stop_grace_s=10
out=$(mktemp)
sim=""
sim_status=0

# Ctrl-C asks the simulator to stop (Wine hands it to the console control handler); if it has not
# within the grace period it is killed, which Wine's server also cleans up after.
stop_sim() {
  [ -n "$sim" ] || return 0
  kill -INT "$sim" 2>/dev/null || { sim=""; return 0; }
  waited=0
  while kill -0 "$sim" 2>/dev/null && [ "$waited" -lt $((stop_grace_s * 10)) ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$sim" 2>/dev/null; then
    echo "the simulator ignored Ctrl-C: killing it"
    kill -KILL "$sim" 2>/dev/null || true
  fi
  sim_status=0
  wait "$sim" 2>/dev/null || sim_status=$?
  sim=""
}
trap 'stop_sim; rm -f "$out"' EXIT
trap 'exit 1' HUP INT TERM

$emulator "$boardsim" --listen "$device" "$script" &
sim=$!

# The simulator may take a moment to listen; the probe's open fails until it does.
start=$(date +%s)
until $emulator "$probe" --device "$device" --count "$count" --seconds 20 >"$out" 2>&1; do
  if [ $(($(date +%s) - start)) -ge "$connect_deadline_s" ] || ! kill -0 "$sim" 2>/dev/null; then
    echo "probe never connected:"; cat "$out"; exit 1
  fi
  sleep 0.2
done
tr -d '\r' <"$out" | diff -u "$expected" - || exit 1
stop_sim
if [ "$sim_status" -ne 0 ]; then
  echo "the simulator did not stop cleanly on Ctrl-C (exit status $sim_status)"; exit 1
fi
echo "probe output matches $expected"
