// A DevicePort onto a BoardModel on a virtual clock, for tests and replays: a read returns a block
// already due at once; otherwise time moves to the next block if it comes within the read time-out,
// else by the whole time-out. Writes complete at once.
#pragma once

#include "board_model.h"
#include "platform/device_port.h"
#include "virtual_clock.h"

namespace qvx::sim {

class VirtualBoardPort final : public DevicePort {
 public:
  VirtualBoardPort(BoardModel& board, VirtualClock& clock) : board_(board), clock_(clock) {}

  bool Open(const std::string& path) override;
  void Close() override;
  int Read(uint8_t* buffer, int length, uint32_t timeoutMs) override;
  int Write(const uint8_t* buffer, int length, uint32_t timeoutMs) override;

  int opens() const { return opens_; }
  int closes() const { return closes_; }

 private:
  int TakeBlock(uint8_t* buffer, int length);

  BoardModel& board_;
  VirtualClock& clock_;
  bool holding_ = false;
  int opens_ = 0;
  int closes_ = 0;
};

}  // namespace qvx::sim
