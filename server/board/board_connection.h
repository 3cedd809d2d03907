// The board's three request/reply exchanges and ConnectBoard, the connection sequence that runs them
// and hands the board to the pen worker. Runs on the UI thread, only while no worker is running.
#pragma once

#include <cstdint>

#include "board/board_link.h"
#include "board/edge_keys.h"
#include "board/wire_format.h"
#include "calibration/calibration_data.h"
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
};

class BoardConnection {
 public:
  static constexpr uint32_t kReplyWindowMs = 100;
  static constexpr uint32_t kRetryPauseMs = 100;
  static constexpr int32_t kMinimumExtent = 100;
  static constexpr int32_t kFallbackLenX = 352;
  static constexpr int32_t kFallbackLenY = 224;

  BoardConnection(BoardLink& link, Clock& clock, RunState& runState, CalibrationData& calibration,
                  EdgeKeyStates& edgeKeys, const Shared<int32_t>& startWhiteboard, ConnectionHooks& hooks);

  bool Handshake();
  bool QueryBoardExtent();
  bool QueryAdValue();
  // True when the worker has been started.
  bool ConnectBoard();

 private:
  // Writes the command and polls for its reply for up to kReplyWindowMs; the reply is left in `buffer`.
  bool Exchange(wire::BoardCommand command, wire::Block& buffer);

  BoardLink& link_;
  Clock& clock_;
  RunState& runState_;
  CalibrationData& calibration_;
  EdgeKeyStates& edgeKeys_;
  const Shared<int32_t>& startWhiteboard_;
  ConnectionHooks& hooks_;
};

}  // namespace qvx
