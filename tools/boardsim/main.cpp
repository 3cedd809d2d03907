// qvx_boardsim: plays a board from a script for a host program (the server or the probe) that
// opens it as its device.
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "board_model.h"
#include "board_script.h"
#include "script_file.h"
#include "qvx_version.h"
#include "sim_server.h"

namespace {

constexpr const char* kUsage = "usage: qvx_boardsim --listen PATH SCRIPT\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "%sqvx_boardsim: %s\n", kUsage, why.c_str());
  return 2;
}

void PrintHelp() {
  std::printf(
      "%s"
      "Plays a board from SCRIPT (a board script) for one host at a time that opens PATH as its device.\n"
      "\n"
      "  --listen PATH   a Unix socket path on Linux, \\\\.\\pipe\\NAME on Windows\n"
      "  --help          print this help and exit\n"
      "  --version       print the version and exit\n"
      "\n"
      "Exit status: 0 stopped, 1 the script or the path could not be used, 2 bad usage.\n",
      kUsage);
}

enum class Parsed : uint8_t { Run, Help, Version, Bad };

Parsed ParseOptions(int argc, char** argv, std::string& listenPath, std::string& scriptPath, std::string& why) {
  bool haveListen = false;
  bool haveScript = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") return Parsed::Help;
    if (arg == "--version") return Parsed::Version;
    if (arg == "--listen") {
      if (i + 1 >= argc) {
        why = "--listen needs a value";
        return Parsed::Bad;
      }
      listenPath = argv[++i];
      haveListen = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      why = "unknown option " + std::string(arg);
      return Parsed::Bad;
    } else if (haveScript) {
      why = "one SCRIPT only: " + std::string(arg);
      return Parsed::Bad;
    } else {
      scriptPath = arg;
      haveScript = true;
    }
  }
  if (!haveListen) why = "no --listen PATH";
  if (!haveScript) why = "no SCRIPT";
  return haveListen && haveScript ? Parsed::Run : Parsed::Bad;
}

}  // namespace

int main(int argc, char** argv) {
  std::string listenPath;
  std::string scriptPath;
  std::string why;
  switch (ParseOptions(argc, argv, listenPath, scriptPath, why)) {
    case Parsed::Help:
      PrintHelp();
      return 0;
    case Parsed::Version:
      std::printf("qvx_boardsim %s\n", kQvxVersion);
      return 0;
    case Parsed::Bad:
      return Usage(why);
    case Parsed::Run:
      break;
  }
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
