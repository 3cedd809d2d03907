// Arbitrary text into the board script parser, and what it accepts into the board model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "board_model.h"
#include "board_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qvx::sim::ParseResult parsed = qvx::sim::ParseBoardScript(text);
  if (!parsed.script) {
    if (parsed.error.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  qvx::sim::BoardModel board(std::move(*parsed.script));
  board.ConnectHost();
  const uint8_t command[8] = {0xB8, 0x0B, 0x04, 0xC7, 0, 0, 0, 0};
  int64_t now = 0;
  for (int step = 0; step < 64 && board.NextEventTime() != qvx::sim::BoardModel::kNever; ++step) {
    now = board.NextEventTime();
    board.AdvanceTo(now);
    board.HostWrote(command, 8, now);
    while (board.HasBlock()) board.PopBlock();
  }
  return 0;
}
