// A whole session on the virtual clock: the input becomes a board script of random reports and
// waits, unplugs and plugs, and the user's commands (right-click toggle, calibration started and
// cancelled, adjustments, reloads of changed settings, the menu, exit), played by the replay. After
// every effect and at the end the invariants must hold: every mouse event absolute and in range, no
// button pressed twice, and no button or key left down once the program has ended.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board_script.h"
#include "memory_settings_source.h"
#include "replay.h"
#include "support/effect_invariants.h"

namespace {

std::string Point(FuzzedDataProvider& in) {
  return std::to_string(in.ConsumeIntegralInRange(0, 4095)) + " " + std::to_string(in.ConsumeIntegralInRange(0, 4095));
}

// One statement of the script.
std::string Statement(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 23)) {
    case 0: return "touch " + Point(in);
    case 1:
      return "stroke " + Point(in) + " " + Point(in) + " " + std::to_string(in.ConsumeIntegralInRange(1, 400)) +
             " every " + std::to_string(in.ConsumeIntegralInRange(1, 20));
    case 2:
      return "hold " + Point(in) + " " + std::to_string(in.ConsumeIntegralInRange(1, 1500)) + " every " +
             std::to_string(in.ConsumeIntegralInRange(1, 50));
    case 3: return "release";
    case 4: return "idle";
    case 5: return "multi " + Point(in) + " " + Point(in);
    case 6: return "key " + std::to_string(in.ConsumeIntegralInRange(1, 4)) + (in.ConsumeBool() ? " down" : " up");
    case 7: return "wait " + std::to_string(in.ConsumeIntegralInRange(0, 2500));
    case 8: return "unplug";
    case 9: return "plug";
    case 10: return "command rightclick";
    case 11: return "command calibrate";
    case 12: return "keypress";
    case 13: return "message reload";
    case 14: return "setting TouchMode " + std::to_string(in.ConsumeIntegralInRange(-1, 3));
    case 15: return "setting RightClick " + std::to_string(in.ConsumeIntegralInRange(0, 1));
    case 16: return "setting DoubleClick_Speedvalue " + std::to_string(in.ConsumeIntegralInRange(0, 1000));
    case 17: return "command hidemouse";
    case 18: return in.ConsumeBool() ? "command exit" : "command close";
    case 19: return "raw 88 " + std::to_string(in.ConsumeIntegralInRange(10, 99));
    case 20: return "message adjust " + std::to_string(in.ConsumeIntegralInRange(0, 5));
    case 21: return in.ConsumeBool() ? "tray rbuttonup" : "command about";
    case 22: return in.ConsumeBool() ? "drawing screen" : "drawing main";
    default: return "setting DragDelay " + std::to_string(in.ConsumeIntegralInRange(0, 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::string script = "setting RightClick 1\nat 600\n";
  for (int i = 0; i < 200 && in.remaining_bytes() > 0; ++i) script += Statement(in) + "\n";
  qvx::sim::ParseResult parsed = qvx::sim::ParseBoardScript(script);
  if (!parsed.script) return 0;  // a statement out of order (a plug without an unplug, say)

  qvx::test::EffectInvariants invariants;
  qvx::replay::Options options;
  options.tailMs = 500;
  qvx::replay::MemorySettingsSource source(nullptr);
  qvx::replay::RunReplay(options, std::move(*parsed.script), source,
                         [&invariants](int64_t time, const std::string& body) { invariants.Line(time, body); });
  if (const std::string& failure = invariants.Finish(); !failure.empty()) {
    std::fprintf(stderr, "%s\nin the script:\n%s", failure.c_str(), script.c_str());
    std::abort();
  }
  return 0;
}
