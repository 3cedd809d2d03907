#include "board_model.h"

#include <utility>

namespace qvx::sim {

BoardModel::BoardModel(BoardScript script) : script_(std::move(script)) {}

int64_t BoardModel::NextEventTime() const {
  int64_t next = kNever;
  if (!ScriptFinished()) next = script_.events[nextEvent_].time;
  if (!replies_.empty() && replies_.top().due < next) next = replies_.top().due;
  return next;
}

void BoardModel::AdvanceTo(int64_t now) {
  for (;;) {
    const bool scriptDue = !ScriptFinished() && script_.events[nextEvent_].time <= now;
    const bool replyDue = !replies_.empty() && replies_.top().due <= now;
    if (!scriptDue && !replyDue) return;
    if (scriptDue && (!replyDue || script_.events[nextEvent_].time <= replies_.top().due)) {
      Play(script_.events[nextEvent_++]);
    } else {
      const PendingReply reply = replies_.top();
      replies_.pop();
      Deliver(reply.bytes, wire::kReportSize, reply.due);
    }
  }
}

void BoardModel::Play(const ScriptEvent& e) {
  switch (e.kind) {
    case EventKind::Report:
      Deliver(e.block, e.blockLength, e.time);
      return;
    case EventKind::SetExtent:
      extentX_ = static_cast<uint16_t>(e.a);
      extentY_ = static_cast<uint16_t>(e.b);
      return;
    case EventKind::SetAd:
      ad_ = static_cast<uint8_t>(e.a);
      return;
    case EventKind::SetReplyKeys:
      replyKeys_ = e.keys;
      return;
    case EventKind::SetLatency:
      latencyMs_ = e.a;
      return;
    case EventKind::SetMute:
      muted_ = e.a != 0;
      return;
    case EventKind::SetReplyMode:
      replyModes_[static_cast<size_t>(e.a)] = static_cast<ReplyMode>(e.b);
      return;
    case EventKind::Unplug:
      plugged_ = false;
      // What was already sent stays readable; nothing more comes.
      replies_ = {};
      if (host_ == Host::Connected) host_ = Host::Severed;
      return;
    case EventKind::Plug:
      plugged_ = true;
      return;
    case EventKind::Ui:  // the replay takes these from the script itself
      return;
  }
}

void BoardModel::Deliver(const wire::Block& bytes, int length, int64_t due) {
  if (host_ != Host::Connected) return;  // nobody is listening: the block is lost
  outbound_.push_back({bytes, length, due});
}

bool BoardModel::ConnectHost() {
  if (!plugged_ || host_ != Host::None) return false;
  host_ = Host::Connected;
  return true;
}

void BoardModel::DisconnectHost() {
  host_ = Host::None;
  outbound_.clear();
  replies_ = {};
}

bool BoardModel::HostWrote(const uint8_t* data, int length, int64_t now) {
  if (host_ != Host::Connected) return false;
  const std::optional<wire::BoardCommand> command = wire::ParseCommand(data, length);
  if (!command || muted_) return true;

  std::array<uint8_t, 4> payload{};
  switch (*command) {
    case wire::BoardCommand::Handshake:
      break;
    case wire::BoardCommand::Extent:
      payload = {static_cast<uint8_t>(extentX_ >> 8), static_cast<uint8_t>(extentX_ & 0xFF),
                 static_cast<uint8_t>(extentY_ >> 8), static_cast<uint8_t>(extentY_ & 0xFF)};
      break;
    case wire::BoardCommand::AdValue:
      payload = {0, 0, ad_, 0};
      break;
  }
  const ReplyMode mode = replyModes_[ReplyIndex(*command)];
  if (mode == ReplyMode::Silent) return true;
  wire::Block reply = wire::BuildReply(*command, payload, replyKeys_);
  if (mode == ReplyMode::BadChecksum) reply[3] = static_cast<uint8_t>(reply[3] + 1);
  replies_.push({now + latencyMs_, replyOrder_++, reply});
  return true;
}

}  // namespace qvx::sim
