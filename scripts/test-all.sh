#!/bin/sh
# Every test on a fresh Debian machine: installs what is needed, then builds and tests the native,
# sanitizer (ASan+UBSan, TSan) and Windows (mingw-w64, under Wine) presets, makes the Debian package
# and installs, uses and removes it on this machine, and runs each fuzzer for a bounded time.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh all

jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${QVX_FUZZ_SECONDS:-30}

run_preset() {
  echo "=== $1 ==="
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}

# TSan needs the address space unrandomised on kernels with large mmap randomisation.
norandom=""
setarch "$(uname -m)" -R true 2>/dev/null && norandom="setarch $(uname -m) -R"

run_preset native
build/native/bench/qvx_engine_bench --benchmark_min_time=0.2
echo "=== deb ==="
rm -f build/native/qvx-server_*.deb
cpack --preset native >/dev/null
tests/packaging/deb_test.sh build/native/qvx-server_*_*.deb
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_preset asan
echo "=== tsan ==="
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 $norandom ctest --preset tsan -j "$jobs"
echo "=== windows ==="
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
# Wine now and then fails to start one of many programs started at once on a fresh prefix, before
# the program runs at all: such a test, and only such, runs a second time, and is named if it then
# passes; any other failure, or a second one, fails the run.
. tests/support/wine_retry.sh
ctest_with_wine_retry build/windows/Testing/Temporary --preset windows -j "$jobs"
WINEPREFIX="$PWD/build/windows/wineprefix" wineserver -k 2>/dev/null || true

echo "=== fuzz ==="
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
mkdir -p build/fuzz/corpus
for program in build/fuzz/tests/fuzz/fuzz_*; do
  target=$(basename "$program")
  mkdir -p "build/fuzz/corpus/$target" "tests/fuzz/seeds/$target"
  log="build/fuzz/$target.log"
  if ! "$program" -max_total_time="$fuzz_seconds" -max_len=4096 \
      "build/fuzz/corpus/$target" "tests/fuzz/seeds/$target" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "$target found a fault (crash input in the working folder)"
    exit 1
  fi
  echo "$target: $(tail -n 1 "$log")"
done
echo "all tests passed"
