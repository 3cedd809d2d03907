#include "board/board_connection.h"

#include "common/debug_log.h"
#include "common/ticks.h"

namespace qvx {

BoardConnection::BoardConnection(BoardLink& link, Clock& clock, RunState& runState, BoardReadingsSink& readings,
                                 EdgeKeyStates& edgeKeys, const Shared<int32_t>& startWhiteboard,
                                 ConnectionHooks& hooks)
    : link_(link),
      clock_(clock),
      runState_(runState),
      readings_(readings),
      edgeKeys_(edgeKeys),
      startWhiteboard_(startWhiteboard),
      hooks_(hooks) {}

template <typename Reply>
std::optional<Reply> BoardConnection::Exchange(wire::BoardCommand command,
                                               std::optional<Reply> (*parse)(const wire::Block&, int)) {
  if (!link_.IsConnected()) return std::nullopt;
  wire::Block buffer{};
  const wire::CommandPacket packet = wire::BuildCommand(command);
  for (size_t i = 0; i < packet.size(); ++i) buffer[i] = packet[i];
  QVX_DEBUG_LOG_BYTES("command", buffer.data(), static_cast<size_t>(wire::kCommandSize));
  if (link_.Write(buffer.data(), wire::kCommandSize) != wire::kCommandSize) return std::nullopt;

  // Stray pen reports and damaged replies are skipped until the window closes. The buffer is not
  // cleared between reads: a short read is judged together with the bytes left from before.
  const uint32_t t0 = clock_.GetTickCount();
  while (ElapsedMs(clock_.GetTickCount(), t0) < static_cast<int32_t>(kReplyWindowMs)) {
    const int n = link_.Read(buffer.data(), wire::kReportSize);
    if (std::optional<Reply> reply = parse(buffer, n)) {
      QVX_DEBUG_LOG_BYTES("reply", buffer.data(), static_cast<size_t>(n));
      return reply;
    }
  }
  QVX_DEBUG_LOG("no reply to command %02X within %u ms", static_cast<unsigned>(command), kReplyWindowMs);
  return std::nullopt;
}

bool BoardConnection::Handshake() {
  return Exchange(wire::BoardCommand::Handshake, wire::ParseHandshakeReply).has_value();
}

bool BoardConnection::QueryBoardExtent() {
  const std::optional<wire::ExtentReply> reply = Exchange(wire::BoardCommand::Extent, wire::ParseExtentReply);
  if (!reply) return false;
  const BoardExtent extent{reply->lenX, reply->lenY};
  if (extent.lenX < kMinimumExtent || extent.lenY < kMinimumExtent) {
    extent_ = {kFallbackLenX, kFallbackLenY};
    readings_.BoardExtentRefused(extent_);
    return false;
  }
  extent_ = extent;
  readings_.BoardExtentRead(extent);
  for (size_t k = 0; k < edgeKeys_.size(); ++k) edgeKeys_[k] = reply->keys[k];
  return true;
}

bool BoardConnection::QueryAdValue() {
  const std::optional<uint8_t> ad = Exchange(wire::BoardCommand::AdValue, wire::ParseAdReply);
  if (!ad) return false;
  ad_ = *ad;
  readings_.AdValueRead(ad_);
  return true;
}

void BoardConnection::NoteOpenResult(bool opened) {
  const std::string& path = link_.devicePath();
  if (opened) {
    if (!lastOpenFailed_) return;
    lastOpenFailed_ = false;
    QVX_DEBUG_LOG("connect: the device %s opened", path.c_str());
    hooks_.DeviceOpenProblemChanged(OpenProblem{}, path);
    return;
  }
  const OpenProblem& problem = link_.openProblem();
  if (lastOpenFailed_ && problem == lastOpenProblem_ && path == lastOpenPath_) return;
  lastOpenFailed_ = true;
  lastOpenProblem_ = problem;
  lastOpenPath_ = path;
  QVX_DEBUG_LOG("connect: cannot open %s: %s", path.c_str(),
                problem.reason.empty() ? "the device did not open" : problem.reason.c_str());
  hooks_.DeviceOpenProblemChanged(problem, path);
}

bool BoardConnection::ConnectBoard() {
  if (runState_ != RunStateValue::NotConnected) return false;
  if (startWhiteboard_ == 0) return false;
  hooks_.JoinEndedWorker();
  hooks_.SetTrayState(TrayState::Disconnected);
  if (link_.IsConnected()) {
    link_.Close();
    clock_.Sleep(kRetryPauseMs);
  }
  // While the device stays missing, refused or busy for the same reason, the attempts every 3 s are
  // quiet: the log says what changed.
  if (!lastOpenFailed_) QVX_DEBUG_LOG("connect: opening the device %s", link_.devicePath().c_str());
  const bool opened = link_.Open() != 0;
  NoteOpenResult(opened);
  if (!opened) return false;
  if (!Handshake()) {
    clock_.Sleep(kRetryPauseMs);
    if (!Handshake()) {
      QVX_DEBUG_LOG("connect: no handshake, twice");
      return false;
    }
  }
  extent_ = {};
  ad_ = 0;
  readings_.ClearBoardReadings();
  if (!QueryBoardExtent()) {
    QVX_DEBUG_LOG("connect: no usable extent (%d %d)", extent_.lenX, extent_.lenY);
    return false;
  }
  if (!QueryAdValue()) {
    QVX_DEBUG_LOG("connect: no AD value");
    return false;
  }
  QVX_DEBUG_LOG("connect: connected, extent %d %d, AD %d", extent_.lenX, extent_.lenY, ad_);
  runState_.Store(RunStateValue::Running);
  hooks_.EnableCalibrateItem();
  hooks_.StartWorker();
  hooks_.SetTrayState(TrayState::Connected);
  return true;
}

}  // namespace qvx
