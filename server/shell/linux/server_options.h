// qvx_server's command line: the settings file, the input sink, the debug log, or a command for
// the running copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/server_commands.h"

namespace qvx {

enum class InputChoice : uint8_t { Automatic, Uinput, Wlr, XTest, Log };

struct Options {
  std::string settingsFile;  // empty: the default search path
  InputChoice input = InputChoice::Automatic;
  bool verbose = false;
  std::string logFile;  // --log-file: the debug log also goes there (and the log is on)
  // --command: sent to the running copy instead of running a server.
  std::optional<server_commands::NamedCommand> command;
};

enum class Parsed : uint8_t { Run, Help, Version, Bad };

// The options in order; the first --help, --version or fault ends the parse. `why` says what was
// wrong when the result is Bad.
Parsed ParseOptions(int argc, char** argv, Options& options, std::string& why);

// The usage line and `why` on standard error; the exit status of bad usage.
int Usage(const std::string& why);
void PrintHelp();

}  // namespace qvx
