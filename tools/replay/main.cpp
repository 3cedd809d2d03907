// qvx_replay: the server on a virtual clock against a board played from a script, printing every
// effect in order, one line each. The engine's and the application's conformance tests are scripts
// with the output this program gives for them.
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "board_script.h"
#include "memory_settings_source.h"
#include "qvx_version.h"
#include "replay.h"
#include "script_file.h"
#include "platform/profile_storage.h"
#include "platform/regular_file.h"
#include "platform/settings_source.h"

namespace qvx::replay {
namespace {

constexpr const char* kUsage =
    "usage: qvx_replay [--settings FILE] [--cfg FILE] [--screen WxH] [--monitors LAYOUT] [--tick0 N]\n"
    "                  [--tail MS] [--program-dir DIR] [--user-lang ID] [--tips] [--animation]\n"
    "                  [--cursorless] [--autorun present|refused] SCRIPT\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "%sqvx_replay: %s\n", kUsage, why.c_str());
  return 2;
}

void PrintHelp() {
  std::printf(
      "%s"
      "Runs the server on a virtual clock against a board played from SCRIPT and prints every effect,\n"
      "one line each, with its virtual time in ms.\n"
      "\n"
      "  --settings FILE        the settings key's values at start, from an INI file\n"
      "  --cfg FILE             the calibration file to load at start and to save (default: none)\n"
      "  --screen WxH           the screen size in pixels (default 1024x768)\n"
      "  --monitors W1xH1+X1+Y1[,W2xH2+X2+Y2...]\n"
      "                         the monitors, the primary first (default: one of the screen's size)\n"
      "  --tick0 N              GetTickCount at the start (default 0)\n"
      "  --tail MS              the Exit command this long after the script's last statement (default 3000)\n"
      "  --program-dir DIR      a folder standing for the program's: its *.lng files\n"
      "  --user-lang ID         the user's default language identifier (default 1033)\n"
      "  --tips                 also print the tray tip\n"
      "  --animation            also print the hold indicator's animation starting and stopping\n"
      "  --cursorless           the desktop cannot read the cursor (a Wayland session)\n"
      "  --autorun present      the Run value is there at start\n"
      "  --autorun refused      writes of the Run value are refused\n"
      "  --help                 print this help and exit\n"
      "  --version              print the version and exit\n"
      "\n"
      "Exit status: 0 played, 1 SCRIPT or the settings could not be read, 2 bad usage.\n",
      kUsage);
}

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

bool ParseOption(std::string_view flag, std::string_view value, Options& o) {
  if (flag == "--settings") {
    o.settingsFile = value;
  } else if (flag == "--screen") {
    const size_t x = value.find('x');
    return x != std::string_view::npos && ParseNumber(value.substr(0, x), o.screenWidth) &&
           ParseNumber(value.substr(x + 1), o.screenHeight) && o.screenWidth > 0 && o.screenHeight > 0;
  } else if (flag == "--monitors") {
    std::optional<std::vector<sim::MonitorRect>> layout = sim::ParseMonitorLayout(value);
    if (!layout) return false;
    o.monitors = std::move(*layout);
  } else if (flag == "--tick0") {
    return ParseNumber(value, o.tick0);
  } else if (flag == "--cfg") {
    o.calibrationFile = value;
    return !o.calibrationFile.empty();
  } else if (flag == "--tail") {
    return ParseNumber(value, o.tailMs) && o.tailMs >= 0 && o.tailMs <= kMaxTailMs;
  } else if (flag == "--program-dir") {
    o.programDir = value;
    return !o.programDir.empty();
  } else if (flag == "--user-lang") {
    return ParseNumber(value, o.userLanguage);
  } else if (flag == "--autorun") {
    o.autoRunRegistered = value == "present";
    o.autoRunRefused = value == "refused";
    return o.autoRunRegistered || o.autoRunRefused;
  } else {
    return false;
  }
  return true;
}

bool TakesValue(std::string_view flag) {
  for (const char* known : {"--settings", "--cfg", "--screen", "--monitors", "--tick0", "--tail", "--program-dir", "--user-lang",
                            "--autorun"}) {
    if (flag == known) return true;
  }
  return false;
}

enum class Parsed : uint8_t { Run, Help, Version, Bad };

// Options, then SCRIPT as the last argument; `why` says what was wrong when the result is Bad.
Parsed ParseOptions(int argc, char** argv, Options& o, std::string& why) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") return Parsed::Help;
    if (arg == "--version") return Parsed::Version;
    if (arg == "--tips") {
      o.tips = true;
    } else if (arg == "--animation") {
      o.animation = true;
    } else if (arg == "--cursorless") {
      o.cursorless = true;
    } else if (TakesValue(arg)) {
      if (i + 1 >= argc) {
        why = std::string(arg) + " needs a value";
        return Parsed::Bad;
      }
      const std::string_view value = argv[++i];
      if (!ParseOption(arg, value, o)) {
        why = "bad value for " + std::string(arg) + ": " + std::string(value);
        return Parsed::Bad;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      why = "unknown option " + std::string(arg);
      return Parsed::Bad;
    } else if (i != argc - 1) {
      why = "SCRIPT must come last, once: " + std::string(arg);
      return Parsed::Bad;
    } else {
      o.script = arg;
      return Parsed::Run;
    }
  }
  why = "no SCRIPT";
  return Parsed::Bad;
}

}  // namespace

int Main(int argc, char** argv) {
  Options options;
  std::string why;
  switch (ParseOptions(argc, argv, options, why)) {
    case Parsed::Help:
      PrintHelp();
      return 0;
    case Parsed::Version:
      std::printf("qvx_replay %s\n", kQvxVersion);
      return 0;
    case Parsed::Bad:
      return Usage(why);
    case Parsed::Run:
      break;
  }
  const std::optional<std::string> text = sim::ReadTextFile(options.script, why);
  if (!text) {
    std::fprintf(stderr, "qvx_replay: cannot read %s: %s\n", options.script.c_str(), why.c_str());
    return 1;
  }
  sim::ParseResult parsed = sim::ParseBoardScript(*text);
  if (!parsed.script) {
    std::fprintf(stderr, "qvx_replay: %s: %s\n", options.script.c_str(), parsed.error.c_str());
    return 1;
  }
  std::unique_ptr<SettingsSource> file;
  if (!options.settingsFile.empty()) {
    if (!sim::ReadTextFile(options.settingsFile, why, kMaxProfileFileBytes)) {
      std::fprintf(stderr, "qvx_replay: cannot read settings %s: %s\n", options.settingsFile.c_str(), why.c_str());
      return 1;
    }
    file = MakeSettingsSourceFromFile(SystemProfileStorage(), options.settingsFile);
  }
  // The calibration file may be missing (the run then makes it), but not be something else.
  if (!options.calibrationFile.empty()) {
    const FileRead cfg = ReadRegularFile(options.calibrationFile, kMaxProfileFileBytes);
    if (cfg.status == FileReadStatus::Unreadable) {
      std::fprintf(stderr, "qvx_replay: cannot read the calibration file %s: %s\n", options.calibrationFile.c_str(),
                   cfg.why.c_str());
      return 1;
    }
  }
  MemorySettingsSource source(file.get());
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  RunReplay(options, std::move(*parsed.script), source, [](int64_t time, const std::string& body) {
    std::printf("%lld %s\n", static_cast<long long>(time), body.c_str());
  });
  std::fflush(stdout);
  return 0;
}

}  // namespace qvx::replay

int main(int argc, char** argv) { return qvx::replay::Main(argc, argv); }
