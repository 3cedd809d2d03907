# Sourced by the benchmark scripts, from the repository's top. bench_start NAME: the server and the
# simulator to measure in $server and $boardsim (absolute), the native preset's (built first) unless
# QVX_SERVER and QVX_BOARDSIM name them, and a folder of the run's own in $dir; at the exit the
# programs the script started ($srv, $sim) are ended and the folder removed.
bench_start() {  # NAME
  if [ -z "${QVX_SERVER:-}" ] || [ -z "${QVX_BOARDSIM:-}" ]; then
    cmake --preset native >/dev/null
    cmake --build --preset native --target qvx_server qvx_boardsim >/dev/null
  fi
  server=${QVX_SERVER:-build/native/server/qvx_server}
  boardsim=${QVX_BOARDSIM:-build/native/tools/boardsim/qvx_boardsim}
  case $server in /*) ;; *) server=$PWD/$server ;; esac
  case $boardsim in /*) ;; *) boardsim=$PWD/$boardsim ;; esac
  dir=$(mktemp -d "${TMPDIR:-/tmp}/qvx-$1.XXXXXX")
  sim="" srv=""
  trap 'kill $srv $sim 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$dir"' EXIT
}
