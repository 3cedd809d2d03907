// A board played from a script on a virtual clock, reached through a real BoardLink: what a test
// needs to run the connection sequence or the decoder against a board without real time.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "board/board_link.h"
#include "board_model.h"
#include "board_script.h"
#include "virtual_board_port.h"
#include "virtual_clock.h"

namespace qvx::test {

inline sim::BoardScript ParseOrDie(std::string_view text) {
  sim::ParseResult parsed = sim::ParseBoardScript(text);
  EXPECT_TRUE(parsed.script) << parsed.error;
  return parsed.script ? std::move(*parsed.script) : sim::BoardScript{};
}

struct SimulatedBoard {
  explicit SimulatedBoard(std::string_view script, uint32_t tick0 = 0)
      : clock(tick0), board(ParseOrDie(script)), port(board, clock), link(port, "sim") {}

  sim::VirtualClock clock;
  sim::BoardModel board;
  sim::VirtualBoardPort port;
  BoardLink link;
};

}  // namespace qvx::test
