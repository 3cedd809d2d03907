// Arbitrary replies into the connection's exchanges: every block the "board" sends is fuzz input,
// read through a real BoardLink on a virtual clock. Nothing may hang, crash or install a board
// extent below the minimum.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "board/board_connection.h"
#include "calibration/board_readings_record.h"
#include "virtual_clock.h"

namespace {

class FuzzPort final : public qvx::DevicePort {
 public:
  FuzzPort(const uint8_t* data, size_t size, qvx::sim::VirtualClock& clock) : clock_(clock) {
    size_t pos = 0;
    while (pos < size) {
      const size_t want = data[pos++] % 33;
      const size_t n = std::min(want, size - pos);
      blocks_.emplace_back(data + pos, data + pos + n);
      pos += n;
    }
  }
  bool Open(const std::string&) override { return true; }
  void Close() override {}
  int Read(uint8_t* buffer, int length, uint32_t timeoutMs) override {
    if (blocks_.empty()) {
      clock_.Sleep(timeoutMs);
      return 0;
    }
    clock_.Sleep(1);
    const std::vector<uint8_t> b = blocks_.front();
    blocks_.pop_front();
    const size_t n = std::min(b.size(), static_cast<size_t>(length));
    if (n > 0) std::memcpy(buffer, b.data(), n);
    return static_cast<int>(n);
  }
  int Write(const uint8_t*, int length, uint32_t) override { return length; }

 private:
  qvx::sim::VirtualClock& clock_;
  std::deque<std::vector<uint8_t>> blocks_;
};

class NoHooks final : public qvx::ConnectionHooks {
 public:
  void SetTrayState(qvx::TrayState) override {}
  void EnableCalibrateItem() override {}
  void StartWorker() override {}
  void JoinEndedWorker() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvx::sim::VirtualClock clock;
  FuzzPort port(data, size, clock);
  qvx::BoardLink link(port, "fuzz");
  qvx::RunState runState{qvx::RunStateValue::NotConnected};
  qvx::CalibrationData cal;
  qvx::BoardReadingsRecord readings{cal};
  qvx::EdgeKeyStates keys{};
  const qvx::Shared<int32_t> start{1};
  NoHooks hooks;
  qvx::BoardConnection connection(link, clock, runState, readings, keys, start, hooks);
  const bool ok = connection.ConnectBoard();
  if (ok && (cal.LenX < 100 || cal.LenY < 100 || runState != qvx::RunStateValue::Running)) std::abort();
  if (!ok && runState != qvx::RunStateValue::NotConnected) std::abort();
  // A silent board ends the attempt in bounded virtual time, not by running out of input.
  if (clock.elapsed() > 100000) std::abort();
  return 0;
}
