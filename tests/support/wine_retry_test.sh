#!/bin/sh
# The retry rule of the Windows test run (wine_retry.sh) against canned CTest logs: which failures
# count as Wine not starting the program, and what a run with them does, with ctest faked.
set -eu
. "$(dirname "$0")/wine_retry.sh"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failures=0
check() {  # WHAT EXPECTED ACTUAL
  [ "$2" = "$3" ] || { printf 'FAIL: %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3"; failures=$((failures + 1)); }
}

# One test's record as CTest logs it; OUTPUT holds its lines.
block() {  # NAME PASSED|FAILED OUTPUT
  printf '1/9 Testing: %s\n1/9 Test: %s\nCommand: "wine-run.sh" "%s.exe"\nOutput:\n' "$1" "$1" "$1"
  printf '%s\n' ----------------------------------------------------------
  [ -z "$3" ] || printf '%s\n' "$3"
  printf '<end of output>\nTest time =   0.10 sec\n----------------------------------------------------------\n'
  printf 'Test %s.\n\n' "$2"
}

# --- which outputs are Wine's start-up failure
gtest_start='Running main() from /usr/src/googletest/googletest/src/gtest_main.cc'
while IFS='|' read -r expected what output; do
  output=$(printf '%b' "$output" | sed "s|^GTEST\$|$gtest_start|")
  { block before Passed "$gtest_start"; block probe Failed "$output"; block after Failed 'wine: failed to open "x"'; } \
    >"$logs/LastTest.log"
  actual=other
  wine_start_failed probe "$logs/LastTest.log" && actual=wine
  check "$what" "$expected" "$actual"
done <<'EOF'
wine|the loader could not open the program|wine: failed to open "qvx_unit_tests.exe": c0000135
wine|Wine's server went away|wine client error:0: write: Bad file descriptor
wine|start.exe could not run it, in CR LF lines|Application could not be started, or no application associated with the specified file.\r\nShellExecuteEx failed: File not found.\r
wine|a debug channel's error about the process|0024:err:process:start_process failed\n\nwine: could not load kernel32.dll, status c0000135
other|the program ran and failed|GTEST\n[  FAILED  ] Probe.Works
other|the program crashed|wine: Unhandled page fault on read access to 0000000000000000 at address 0000000140001234
other|the program called what Wine lacks|wine: Call from 0000000170012345 to unimplemented function kernel32.dll.Foo, aborting
other|the program wrote its first line before Wine's|GTEST\nwine: failed to open "x.exe": c0000135
other|nothing at all came out|
EOF

# --- runs, with ctest faked: each call plays the next step, STEP_N, and logs its arguments
ctest() {
  calls=$((calls + 1))
  echo "ctest $*" >>"$logs/calls"
  "step_$calls"
}
failed_with() {  # STATUS FAILED_NAMES...: the step's end, with the LastTestsFailed.log CTest writes
  code=$1; shift
  i=0
  for failed in "$@"; do i=$((i + 1)); echo "$i:$failed"; done >"$logs/LastTestsFailed.log"
  return "$code"
}
run() {  # the run as test-all.sh makes it, its printed lines in $printed and its status in $ended
  calls=0
  : >"$logs/calls"
  ended=0
  printed=$(ctest_with_wine_retry "$logs" --preset windows -j 2) || ended=$?
}
wine_output='wine: failed to open "x.exe": c0000135'

# A clean run prints nothing and runs once; the LastTestsFailed.log of an earlier run is no matter.
step_1() { echo "1:old_failure" >"$logs/LastTestsFailed.log"; return 0; }
run
check "clean run: status" 0 "$ended"
check "clean run: output" "" "$printed"
check "clean run: ctest runs" "ctest --preset windows -j 2" "$(cat "$logs/calls")"

# Wine did not start two programs: only they run again; the one that passes is named, the other
# fails the run.
step_1() {
  { block unit Failed "$wine_output"; block replay_tap Failed "$gtest_start"; block win32 Failed "$wine_output"; } \
    >"$logs/LastTest.log"
  failed_with 8 unit win32
}
step_2() { block win32 Failed "$gtest_start" >"$logs/LastTest.log"; failed_with 8 win32; }
run
check "retried: status" 1 "$ended"
check "retried: ctest runs" "ctest --preset windows -j 2
ctest --preset windows -j 2 -R ^(unit|win32)\$" "$(cat "$logs/calls")"
check "retried: output" "Wine did not start the program of: unit win32; once more
passed only on a retry: unit
failed twice: win32" "$printed"

# A second run that passes all.
step_2() { rm -f "$logs/LastTestsFailed.log"; return 0; }
run
check "passed on the retry: status" 0 "$ended"
check "passed on the retry: output" "Wine did not start the program of: unit win32; once more
passed only on a retry: unit
passed only on a retry: win32" "$printed"

# A failure of the test's own is never retried, and fails the run even when the retried ones pass.
step_1() {
  { block unit Failed "$wine_output"; block replay_tap Failed "$gtest_start"; } >"$logs/LastTest.log"
  failed_with 8 replay_tap unit
}
run
check "own failure: status" 1 "$ended"
check "own failure: ctest runs" "ctest --preset windows -j 2
ctest --preset windows -j 2 -R ^(unit)\$" "$(cat "$logs/calls")"
check "own failure: output" "failed: replay_tap
Wine did not start the program of: unit; once more
passed only on a retry: unit" "$printed"
step_1() { block replay_tap Failed "$gtest_start" >"$logs/LastTest.log"; failed_with 8 replay_tap; }
run
check "own failure alone: status" 1 "$ended"
check "own failure alone: ctest runs" "ctest --preset windows -j 2" "$(cat "$logs/calls")"

# ctest failed before any test (a preset it does not know, say): the run fails, nothing runs again.
step_1() { return 1; }
run
check "no test named: status" 1 "$ended"
check "no test named: output" "ctest failed (status 1) without naming a failed test" "$printed"

[ "$failures" -eq 0 ] || exit 1
echo "the retry rule: all checks passed"
