// BoardModel: a simulated board, free of I/O and of any clock. Whoever drives it (the socket or pipe
// server in real time, a virtual-clock device in tests and replays) tells it the time and what the
// host does; it plays the script's events and answers commands, and queues the blocks the host
// is to read.
#pragma once

#include <cstdint>
#include <array>
#include <deque>
#include <limits>
#include <queue>
#include <vector>

#include "board/wire_format.h"
#include "board_script.h"

namespace qvx::sim {

struct OutboundBlock {
  wire::Block bytes{};
  int length = 0;
  int64_t due = 0;
};

class BoardModel {
 public:
  static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

  explicit BoardModel(BoardScript script);

  // Plays every board event due at or before `now`: script statements, and command replies that
  // have come due. At equal times script events come before replies.
  void AdvanceTo(int64_t now);
  // The time of the next script event or pending reply; kNever when there is none.
  int64_t NextEventTime() const;
  bool ScriptFinished() const { return nextEvent_ >= script_.events.size(); }

  bool pluggedIn() const { return plugged_; }
  // A host opens the board; false while unplugged or while another host holds it.
  bool ConnectHost();
  // The host closed: what it has not read, and replies still due to it, are discarded.
  void DisconnectHost();
  // True while a host holds the board and the board has not been unplugged under it.
  bool hostConnected() const { return host_ == Host::Connected; }
  // True while a host still holds a board that was unplugged: it may read what was queued.
  bool hostSevered() const { return host_ == Host::Severed; }
  // The host wrote `data` at `now` (after AdvanceTo(now)); a command is answered after the latency.
  // False when no host holds a plugged board.
  bool HostWrote(const uint8_t* data, int length, int64_t now);

  bool HasBlock() const { return !outbound_.empty(); }
  const OutboundBlock& FrontBlock() const { return outbound_.front(); }
  void PopBlock() { outbound_.pop_front(); }

  // Statements meant for the program under test reach this callback when their time comes.

 private:
  enum class Host : uint8_t { None, Connected, Severed };

  struct PendingReply {
    int64_t due;
    uint64_t order;
    wire::Block bytes;
    bool operator>(const PendingReply& o) const { return due != o.due ? due > o.due : order > o.order; }
  };

  void Play(const ScriptEvent& event);
  void Deliver(const wire::Block& bytes, int length, int64_t due);

  BoardScript script_;
  size_t nextEvent_ = 0;
  std::priority_queue<PendingReply, std::vector<PendingReply>, std::greater<>> replies_;
  uint64_t replyOrder_ = 0;
  std::deque<OutboundBlock> outbound_;

  Host host_ = Host::None;
  bool plugged_ = true;
  uint16_t extentX_ = kDefaultExtent;
  uint16_t extentY_ = kDefaultExtent;
  uint8_t ad_ = 0;
  wire::KeyBytes replyKeys_{wire::kKeyUp, wire::kKeyUp, wire::kKeyUp, wire::kKeyUp};
  int64_t latencyMs_ = kDefaultLatencyMs;
  bool muted_ = false;
  std::array<ReplyMode, 3> replyModes_{ReplyMode::Normal, ReplyMode::Normal, ReplyMode::Normal};
};

}  // namespace qvx::sim
