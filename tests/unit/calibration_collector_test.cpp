#include "engine/calibration_collector.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "virtual_clock.h"

namespace qvx {
namespace {

// A device whose every read fails after `readTakesMs` of virtual time: 0 is an unplugged device,
// which fails at once; the link's time-out is a board that has gone quiet. So that a loop which
// never lets time pass still ends, it cancels the calibration after kGiveUpReads reads.
class FailingDevice final : public DevicePort {
 public:
  static constexpr uint64_t kGiveUpReads = 1'000'000;

  FailingDevice(sim::VirtualClock& clock, RunState& runState) : clock_(clock), runState_(runState) {}

  bool Open(const std::string&) override { return true; }
  void Close() override {}
  int Read(uint8_t*, int, uint32_t) override {
    if (++reads == kGiveUpReads) runState_.Store(RunStateValue::CalibrationEnded);
    clock_.Sleep(readTakesMs);
    return 0;
  }
  int Write(const uint8_t*, int length, uint32_t) override { return length; }

  uint32_t readTakesMs = 0;
  uint64_t reads = 0;

 private:
  sim::VirtualClock& clock_;
  RunState& runState_;
};

class CountingEvents final : public WorkerEvents, public ShortcutSink {
 public:
  void SetTrayState(TrayState) override {}
  void RequestPaint() override { ++paints; }
  void HideDialog() override { ++hides; }
  void SaveCalibration() override { ++saves; }
  void RunShortcutAction(int) override {}

  int paints = 0, hides = 0, saves = 0;
};

// A board that fails every read during target 1: the collection must still take its 60 s to
// give up, one read per ms when the reads fail at once, one per time-out when they wait for it.
TEST(CalibrationCollector, ReadsThatFailAtOnceDoNotSpin) {
  struct Row {
    uint32_t readTakesMs;
    uint64_t reads;       // the read after which more than 60000 ms have passed
    int64_t elapsedMs;
  } rows[] = {
      {0, 60002, 60001},  // a pause of 1 ms after each
      {BoardLink::kTransferTimeoutMs, 601, 60100},  // no pause: the read itself waited
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.readTakesMs);
    sim::VirtualClock clock(5000);
    RunState runState(RunStateValue::CollectTarget1);
    FailingDevice device(clock, runState);
    device.readTakesMs = row.readTakesMs;
    BoardLink link(device, "board");
    ASSERT_EQ(link.Open(), 1);
    CalibrationData calibration;
    EdgeKeyStates edgeKeys{};
    CountingEvents events;
    PenReportDecoder decoder(link, runState, calibration, edgeKeys, events);
    SharedMonitor calibrating;
    DesktopPlacement placement;
    CalibrationCollector collector(decoder, clock, runState, calibration, calibrating, placement, events);

    collector.CollectTarget(RunStateValue::CollectTarget1);

    EXPECT_EQ(device.reads, row.reads);
    EXPECT_EQ(clock.elapsed(), row.elapsedMs);
    // It ended by its time-out, not by the device giving up.
    EXPECT_EQ(runState.Load(), RunStateValue::CalibrationEnded);
    EXPECT_EQ(events.hides, 1);
    EXPECT_EQ(events.saves, 0);
  }
}

// A calibration stopped or cancelled between the worker's look at RunState and its call leaves it a
// state that names no target: nothing is read and no slot is written.
TEST(CalibrationCollector, AStateThatIsNoTargetCollectsNothing) {
  for (const RunStateValue state : {RunStateValue::StopRequested, RunStateValue::Running, RunStateValue::CalibrationEnded}) {
    sim::VirtualClock clock(5000);
    RunState runState(state);
    FailingDevice device(clock, runState);
    BoardLink link(device, "board");
    ASSERT_EQ(link.Open(), 1);
    CalibrationData calibration;
    EdgeKeyStates edgeKeys{};
    CountingEvents events;
    PenReportDecoder decoder(link, runState, calibration, edgeKeys, events);
    SharedMonitor calibrating;
    DesktopPlacement placement;
    CalibrationCollector collector(decoder, clock, runState, calibration, calibrating, placement, events);

    collector.CollectTarget(state);

    EXPECT_EQ(device.reads, 0u) << run_state::Number(state);
    EXPECT_EQ(runState.Load(), state);
    EXPECT_EQ(events.paints + events.hides + events.saves, 0);
  }
}

}  // namespace
}  // namespace qvx
