#include "virtual_board_port.h"

#include <algorithm>
#include <cstring>

namespace qvx::sim {

bool VirtualBoardPort::Open(const std::string& /*path*/) {
  ++opens_;
  board_.AdvanceTo(clock_.elapsed());
  holding_ = board_.ConnectHost();
  return holding_;
}

void VirtualBoardPort::Close() {
  ++closes_;
  if (holding_) board_.DisconnectHost();
  holding_ = false;
}

int VirtualBoardPort::TakeBlock(uint8_t* buffer, int length) {
  const OutboundBlock& block = board_.FrontBlock();
  const int n = std::min(length, block.length);
  std::memcpy(buffer, block.bytes.data(), static_cast<size_t>(n));
  board_.PopBlock();
  return n;
}

int VirtualBoardPort::Read(uint8_t* buffer, int length, uint32_t timeoutMs) {
  // Board events first, then whatever else is due now, then the reader.
  board_.AdvanceTo(clock_.elapsed());
  clock_.Settle();
  if (holding_ && board_.HasBlock()) return TakeBlock(buffer, length);
  const int64_t deadline = clock_.elapsed() + timeoutMs;
  while (holding_ && board_.NextEventTime() <= deadline) {
    clock_.AdvanceTo(board_.NextEventTime());
    board_.AdvanceTo(clock_.elapsed());
    if (board_.HasBlock()) return TakeBlock(buffer, length);
  }
  clock_.AdvanceTo(deadline);
  board_.AdvanceTo(clock_.elapsed());
  return 0;
}

int VirtualBoardPort::Write(const uint8_t* buffer, int length, uint32_t /*timeoutMs*/) {
  board_.AdvanceTo(clock_.elapsed());
  if (!holding_ || !board_.HostWrote(buffer, length, clock_.elapsed())) return 0;
  return length;
}

}  // namespace qvx::sim
