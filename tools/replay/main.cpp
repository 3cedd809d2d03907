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
#include "replay.h"
#include "script_file.h"
#include "settings/settings_source.h"

namespace qvx::replay {
namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qvx_replay [--settings FILE] [--cfg FILE] [--screen WxH] [--tick0 N] [--tail MS]\n"
               "                  [--program-dir DIR] [--user-lang ID] [--tips] [--autorun present|refused] SCRIPT\n");
  return 2;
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

bool ParseOptions(int argc, char** argv, Options& o) {
  int i = 1;
  while (i < argc - 1) {
    const std::string_view flag = argv[i];
    if (flag == "--tips") {
      o.tips = true;
      ++i;
      continue;
    }
    if (i + 1 >= argc - 1 || !ParseOption(flag, argv[i + 1], o)) return false;
    i += 2;
  }
  if (i != argc - 1) return false;
  o.script = argv[i];
  return true;
}


}  // namespace

int Main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  std::string why;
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
    if (!sim::ReadTextFile(options.settingsFile, why)) {
      std::fprintf(stderr, "qvx_replay: cannot read settings %s: %s\n", options.settingsFile.c_str(), why.c_str());
      return 1;
    }
    file = MakeSettingsSourceFromFile(options.settingsFile);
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
