// What the connection sequence learns of the board (its extent and AD value), handed to whoever
// keeps it: in the program, the calibration record. The connection knows nothing of that record.
#pragma once

#include <cstdint>

namespace qvx {

// The board's size in its own units.
struct BoardExtent {
  int32_t lenX = 0;
  int32_t lenY = 0;
};

class BoardReadingsSink {
 public:
  virtual ~BoardReadingsSink() = default;
  // Before the connection's queries: neither extent nor AD value known (both 0).
  virtual void ClearBoardReadings() = 0;
  // The extent the board gave, large enough to use.
  virtual void BoardExtentRead(BoardExtent extent) = 0;
  // The board gave an extent too small to use: `fallback` stands in for it.
  virtual void BoardExtentRefused(BoardExtent fallback) = 0;
  virtual void AdValueRead(int32_t ad) = 0;
};

}  // namespace qvx
