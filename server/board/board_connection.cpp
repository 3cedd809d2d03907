#include "board/board_connection.h"

#include "common/debug_log.h"

namespace qvx {

BoardConnection::BoardConnection(BoardLink& link, Clock& clock, RunState& runState,
                                 CalibrationData& calibration, EdgeKeyStates& edgeKeys,
                                 const Shared<int32_t>& startWhiteboard, ConnectionHooks& hooks)
    : link_(link),
      clock_(clock),
      runState_(runState),
      calibration_(calibration),
      edgeKeys_(edgeKeys),
      startWhiteboard_(startWhiteboard),
      hooks_(hooks) {}

bool BoardConnection::Exchange(wire::BoardCommand command, wire::Block& buffer) {
  if (!link_.IsConnected()) return false;
  buffer.fill(0);
  const wire::CommandPacket packet = wire::BuildCommand(command);
  for (size_t i = 0; i < packet.size(); ++i) buffer[i] = packet[i];
  QVX_DEBUG_LOG_BYTES("command", buffer.data(), static_cast<size_t>(wire::kCommandSize));
  if (link_.Write(buffer.data(), wire::kCommandSize) != wire::kCommandSize) return false;

  // Stray pen reports and damaged replies are skipped until the window closes. The buffer is not
  // cleared between reads: a short read is judged together with the bytes left from before.
  const uint32_t t0 = clock_.GetTickCount();
  while (clock_.GetTickCount() - t0 < kReplyWindowMs) {
    const int n = link_.Read(buffer.data(), wire::kReportSize);
    if (wire::IsValidReply(command, buffer, n)) {
      QVX_DEBUG_LOG_BYTES("reply", buffer.data(), static_cast<size_t>(n));
      return true;
    }
  }
  QVX_DEBUG_LOG("no reply to command %02X within %u ms", static_cast<unsigned>(command), kReplyWindowMs);
  return false;
}

bool BoardConnection::Handshake() {
  wire::Block reply{};
  return Exchange(wire::BoardCommand::Handshake, reply);
}

bool BoardConnection::QueryBoardExtent() {
  wire::Block reply{};
  if (!Exchange(wire::BoardCommand::Extent, reply)) return false;

  const int32_t x = wire::ReadBigEndian16(&reply[4]);
  const int32_t y = wire::ReadBigEndian16(&reply[6]);
  calibration_.LenX = x;
  calibration_.LenY = y;
  if (x < kMinimumExtent || y < kMinimumExtent) {
    calibration_.LenX = kFallbackLenX;
    calibration_.LenY = kFallbackLenY;
    return false;
  }
  if (calibration_.IsUncalibrated()) {
    // The board-filling map; the active area becomes the whole board with it, or most of a board
    // larger than the start-up extent would do nothing until calibrated.
    calibration_.OffsetX = 0.0;
    calibration_.OffsetY = 0.0;
    calibration_.PX = 65535.0 / x;
    calibration_.PY = 65535.0 / y;
    calibration_.LeftX = 0;
    calibration_.Top = 0;
    calibration_.RightX = x;
    calibration_.Bottom = y;
  }
  for (size_t k = 0; k < edgeKeys_.size(); ++k) edgeKeys_[k] = reply[static_cast<size_t>(wire::kReportKeys) + k];
  return true;
}

bool BoardConnection::QueryAdValue() {
  wire::Block reply{};
  if (!Exchange(wire::BoardCommand::AdValue, reply)) return false;
  calibration_.AD = reply[6];
  return true;
}

bool BoardConnection::ConnectBoard() {
  if (runState_ != run_state::kNotConnected) return false;
  if (startWhiteboard_ == 0) return false;
  hooks_.JoinEndedWorker();
  hooks_.SetTrayState(TrayState::Disconnected);
  if (link_.IsConnected()) {
    link_.Close();
    clock_.Sleep(kRetryPauseMs);
  }
  QVX_DEBUG_LOG("connect: opening the device");
  if (link_.Open() == 0) {
    QVX_DEBUG_LOG("connect: the device did not open");
    return false;
  }
  if (!Handshake()) {
    clock_.Sleep(kRetryPauseMs);
    if (!Handshake()) {
      QVX_DEBUG_LOG("connect: no handshake, twice");
      return false;
    }
  }
  calibration_.LenX = 0;
  calibration_.LenY = 0;
  calibration_.AD = 0;
  if (!QueryBoardExtent()) {
    QVX_DEBUG_LOG("connect: no usable extent (%d %d)", calibration_.LenX.Load(), calibration_.LenY.Load());
    return false;
  }
  if (!QueryAdValue()) {
    QVX_DEBUG_LOG("connect: no AD value");
    return false;
  }
  QVX_DEBUG_LOG("connect: connected, extent %d %d, AD %d", calibration_.LenX.Load(), calibration_.LenY.Load(),
                calibration_.AD.Load());
  runState_ = run_state::kRunning;
  hooks_.EnableCalibrateItem();
  hooks_.StartWorker();
  hooks_.SetTrayState(TrayState::Connected);
  return true;
}

}  // namespace qvx
