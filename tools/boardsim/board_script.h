// The board script: the language in which a simulated board is played. One statement per line sets
// up the board, moves the script clock, or sends reports; the parser turns it into a list of events
// on the script clock (ms), with every report already encoded for the wire.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/wire_format.h"

namespace qvx::sim {

enum class EventKind : uint8_t {
  Report,        // block, blockLength
  SetExtent,     // a = X, b = Y
  SetAd,         // a = N
  SetReplyKeys,  // keys
  SetLatency,    // a = ms
  SetMute,       // a = 1 on, 0 off
  Unplug,
  Plug,
  Ui,            // words: a statement for the program under test (ignored by the simulator)
};

struct ScriptEvent {
  int64_t time = 0;
  int line = 0;
  EventKind kind = EventKind::Report;
  wire::Block block{};
  int blockLength = 0;
  int32_t a = 0;
  int32_t b = 0;
  wire::KeyBytes keys{};
  std::vector<std::string> words;
};

struct BoardScript {
  std::vector<ScriptEvent> events;  // in time order; script order within one time
  int64_t endTime = 0;              // the script clock after its last statement
};

struct ParseResult {
  std::optional<BoardScript> script;
  std::string error;  // "line N: ..." when script is empty
};

ParseResult ParseBoardScript(std::string_view text);

// Statement defaults.
inline constexpr int kDefaultExtent = 4096;
inline constexpr int kDefaultLatencyMs = 1;
inline constexpr int kDefaultWeight = 100;
inline constexpr int kDefaultStreamEveryMs = 5;

}  // namespace qvx::sim
