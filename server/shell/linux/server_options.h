// qvx_server's command line: the settings file, the input sink and the debug log.
#pragma once

#include <cstdint>
#include <string>

namespace qvx {

enum class InputChoice : uint8_t { Automatic, Uinput, XTest, Log };

struct Options {
  std::string settingsFile;  // empty: the default search path
  InputChoice input = InputChoice::Automatic;
  bool verbose = false;
  std::string logFile;  // --log-file: the debug log also goes there (and the log is on)
};

enum class Parsed : uint8_t { Run, Help, Version, Bad };

// The options in order; the first --help, --version or fault ends the parse. `why` says what was
// wrong when the result is Bad.
Parsed ParseOptions(int argc, char** argv, Options& options, std::string& why);

// The usage line and `why` on standard error; the exit status of bad usage.
int Usage(const std::string& why);
void PrintHelp();

}  // namespace qvx
