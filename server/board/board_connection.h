// The board's three request/reply exchanges and ConnectBoard, the connection sequence that runs them
// and hands the board to the pen worker. Runs on the UI thread, only while no worker is running.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/board_link.h"
#include "board/board_readings.h"
#include "board/edge_keys.h"
#include "board/wire_format.h"
#include "common/shared_value.h"
#include "common/run_state.h"
#include "common/tray_state.h"
#include "platform/clock.h"

namespace qvx {

// What the connection sequence asks of the rest of the program.
class ConnectionHooks {
 public:
  virtual ~ConnectionHooks() = default;
  virtual void SetTrayState(TrayState state) = 0;
  virtual void EnableCalibrateItem() = 0;
  virtual void StartWorker() = 0;            // at the platform's highest thread priority
  // Waits for the worker that has ended (RunState 0) to be gone, so its last read is over before the
  // device is closed and opened again.
  virtual void JoinEndedWorker() = 0;
  // The device's open failed for another reason than at the last attempt, or opened after failing
  // (kind None): what the tray tip may show beside "not found".
  virtual void DeviceOpenProblemChanged(const OpenProblem& /*problem*/, const std::string& /*path*/) {}
};

class BoardConnection {
 public:
  static constexpr uint32_t kReplyWindowMs = 100;
  static constexpr uint32_t kRetryPauseMs = 100;
  static constexpr int32_t kMinimumExtent = 100;
  static constexpr int32_t kFallbackLenX = 352;
  static constexpr int32_t kFallbackLenY = 224;

  BoardConnection(BoardLink& link, Clock& clock, RunState& runState, BoardReadingsSink& readings,
                  EdgeKeyStates& edgeKeys, const Shared<int32_t>& startWhiteboard, ConnectionHooks& hooks);

  bool Handshake();
  bool QueryBoardExtent();
  bool QueryAdValue();
  // True when the worker has been started.
  bool ConnectBoard();

 private:
  // Writes the command and polls for up to kReplyWindowMs for a read that `parse` takes as its reply.
  template <typename Reply>
  std::optional<Reply> Exchange(wire::BoardCommand command, std::optional<Reply> (*parse)(const wire::Block&, int));

  // Logs an open that failed once per change of reason or path, not at every attempt.
  void NoteOpenResult(bool opened);

  BoardLink& link_;
  Clock& clock_;
  RunState& runState_;
  BoardReadingsSink& readings_;
  // What was handed to `readings_`, for the debug log.
  BoardExtent extent_;
  int32_t ad_ = 0;
  EdgeKeyStates& edgeKeys_;
  const Shared<int32_t>& startWhiteboard_;
  ConnectionHooks& hooks_;
  // The last attempt's failed open, if it failed: its path and reason.
  bool lastOpenFailed_ = false;
  std::string lastOpenPath_;
  OpenProblem lastOpenProblem_;
};

}  // namespace qvx
