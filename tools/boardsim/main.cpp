// qvx_boardsim: plays a board from a script for a host program (the server or the probe) that
// opens it as its device.
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>

#include "board_model.h"
#include "board_script.h"
#include "script_file.h"
#include "sim_server.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qvx_boardsim --listen PATH SCRIPT\n"
               "  PATH: a Unix socket path on Linux, \\\\.\\pipe\\NAME on Windows\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[1]) != "--listen") return Usage();
  const std::string listenPath = argv[2];
  const std::string scriptPath = argv[3];

  std::string why;
  const std::optional<std::string> text = qvx::sim::ReadTextFile(scriptPath, why);
  if (!text) {
    std::fprintf(stderr, "qvx_boardsim: cannot read %s: %s\n", scriptPath.c_str(), why.c_str());
    return 1;
  }
  qvx::sim::ParseResult parsed = qvx::sim::ParseBoardScript(*text);
  if (!parsed.script) {
    std::fprintf(stderr, "qvx_boardsim: %s: %s\n", scriptPath.c_str(), parsed.error.c_str());
    return 1;
  }

  qvx::sim::BoardModel board(std::move(*parsed.script));
  static std::atomic<bool> stop{false};
  qvx::sim::StopOnTerminationRequest(stop);
  return qvx::sim::ServeBoard(listenPath, board, stop);
}
