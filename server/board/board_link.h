// BoardLink: the program's only channel to the board. It keeps the channel's state (never opened,
// open, closed) and the connected flag, and bounds every transfer by a time-out; the platform's
// DevicePort does the I/O. Every failure is the result 0.
#pragma once

#include <cstdint>
#include <string>

#include "common/shared_value.h"
#include "common/ticks.h"
#include "platform/device_port.h"

namespace qvx {

class BoardLink {
 public:
  static constexpr uint32_t kTransferTimeoutMs = 100;

  // Whether a read that began at `readStart` and returned at `now` (ms ticks) waited out its whole
  // time-out, rather than failing at once: a loop that reads again needs no pause after it.
  static bool WaitedWholeTimeout(uint32_t readStart, uint32_t now) {
    return ElapsedMs(now, readStart) >= static_cast<int32_t>(kTransferTimeoutMs);
  }

  enum class State : uint8_t { Unopened, Open, Closed };

  BoardLink(DevicePort& port, std::string devicePath);
  ~BoardLink();
  BoardLink(const BoardLink&) = delete;
  BoardLink& operator=(const BoardLink&) = delete;

  // 1 if the device was opened, else 0; a held handle is released first.
  int Open();
  // 0 if the channel was never opened, else 1.
  int Close();
  bool IsConnected() const { return connected_.Load() == 1; }
  int Read(uint8_t* buffer, int length);
  int Write(const uint8_t* buffer, int length);

  State state() const { return state_.Load(); }
  // The path the next Open uses (the "DevicePath" setting).
  void SetDevicePath(std::string path) { devicePath_ = std::move(path); }
  const std::string& devicePath() const { return devicePath_; }
  // Why the last Open failed (None after one that succeeded).
  const OpenProblem& openProblem() const { return openProblem_; }

 private:
  int OpenPath(const std::string& path, uint32_t readTimeoutMs, uint32_t writeTimeoutMs);
  bool CanTransfer(const void* buffer, int length) const;

  DevicePort& port_;
  std::string devicePath_;
  OpenProblem openProblem_;
  Shared<State> state_{State::Unopened};
  Shared<uint8_t> connected_{0};
  uint32_t readTimeoutMs_ = kTransferTimeoutMs;
  uint32_t writeTimeoutMs_ = kTransferTimeoutMs;
};

}  // namespace qvx
