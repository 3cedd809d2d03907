// What the probe's modes share about the board: the connection hooks it needs no more than a
// printer does, and why a connection failed, in words a user can act on.
#pragma once

#include <string>

#include "board/board_connection.h"
#include "board/board_link.h"
#include "board/edge_keys.h"
#include "calibration/calibration_data.h"

namespace qvx::probe {

// The probe runs no worker and shows no tray: the connection's hooks have nothing to do.
class ProbeHooks final : public ConnectionHooks {
 public:
  void SetTrayState(TrayState) override {}
  void EnableCalibrateItem() override {}
  void StartWorker() override {}
  void JoinEndedWorker() override {}
};

// A path that names nothing or names a file, or a board that is there but does not answer.
std::string WhyNotConnected(const std::string& device, const BoardLink& link);

// The probe's first line on standard output: "connect ok extent X Y ad N keys K1 K2 K3 K4", or
// "connect failed: WHY".
void PrintConnected(const CalibrationData& calibration, const EdgeKeyStates& edgeKeys);
void PrintConnectFailed(const std::string& device, const BoardLink& link);

}  // namespace qvx::probe
