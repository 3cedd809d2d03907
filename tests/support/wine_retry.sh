# Sourced by scripts/test-all.sh: a CTest run of the Windows tests under Wine, where a test that
# failed because Wine did not start its program is run once more, and only such a test. Every other
# failure fails the run at once, so a flaky test stays in sight; one that passed only on its second
# run is named.
#
# The failure was seen as a program among many started at once that never ran: no line of its own,
# only Wine's words about starting it. No run kept its exact message, and WINEDEBUG=-all hides
# Wine's debug channels, so what counts is what Wine prints whatever the debug setting when it
# cannot start or load a program: "wine: ..." (failed to open, could not load kernel32.dll, failed
# to create main module, ...), "wine client error:..." (its server went away), start.exe's
# "Application could not be started" and "ShellExecuteEx failed", and "err:" lines where a debug
# setting lets them through. A crash report ("wine: Unhandled page fault ...", "unimplemented
# function") comes from a program that ran: it is a fault of ours and never retried.

# The lines test NAME wrote, from a CTest log (Testing/Temporary/LastTest.log).
ctest_test_output() {  # NAME LOG
  awk -v name="$1" '
    /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); current = $0; inside = 0; next }
    current == name && /^Output:$/ { getline; inside = 1; next }
    inside && /^<end of output>$/ { inside = 0; current = ""; next }
    inside { print }
  ' "$2"
}

# Whether test NAME of LOG failed before its program ran: it wrote something, and all of it is Wine's.
wine_start_failed() {  # NAME LOG
  ctest_test_output "$1" "$2" | tr -d '\r' | awk '
    /^[[:space:]]*$/ { next }
    /Unhandled|unimplemented function/ { other = 1; next }
    /^wine: |^wine client error|^Application could not be started|^ShellExecuteEx failed|^([0-9a-f]+:)?err:/ {
      wine = 1; next
    }
    { other = 1 }
    END { exit !(wine && !other) }
  '
}

# ctest ARGUMENTS..., its logs in TESTING_DIR (the build's Testing/Temporary). Status 0 when every
# test passed, at the first run or, after Wine failed to start it, at the second.
ctest_with_wine_retry() {  # TESTING_DIR ARGUMENTS...
  logs=$1; shift
  rm -f "$logs/LastTestsFailed.log"  # a run that passes leaves an older one as it was
  status=0
  ctest "$@" || status=$?
  [ "$status" -ne 0 ] || return 0
  if [ ! -s "$logs/LastTestsFailed.log" ]; then
    echo "ctest failed (status $status) without naming a failed test"
    return 1
  fi
  retry="" pattern="" others=""
  for name in $(sed 's/^[0-9]*://' "$logs/LastTestsFailed.log"); do
    if wine_start_failed "$name" "$logs/LastTest.log"; then
      retry="$retry $name"
      pattern="${pattern:+$pattern|}$name"
    else
      others="$others $name"
    fi
  done
  for name in $others; do echo "failed: $name"; done
  [ -n "$retry" ] || return 1

  cp "$logs/LastTest.log" "$logs/FirstRunTest.log"  # the first run's outputs, kept for a look
  echo "Wine did not start the program of:$retry; once more"
  rm -f "$logs/LastTestsFailed.log"
  status=0
  ctest "$@" -R "^($pattern)\$" || status=$?
  for name in $retry; do
    if [ "$status" -ne 0 ] && { [ ! -s "$logs/LastTestsFailed.log" ] ||
        grep -qx "[0-9]*:$name" "$logs/LastTestsFailed.log"; }; then
      echo "failed twice: $name"
      others="$others $name"
    else
      echo "passed only on a retry: $name"
    fi
  done
  [ -z "$others" ]
}
