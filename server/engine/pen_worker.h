// The pen worker: the loop that turns decoded reports into mouse input while RunState is 2 (the
// touch state machine), hands two-contact reports to the gestures, and leaves when the board goes
// quiet or a stop is requested. One iteration is a unit a test or the replay drives on a virtual
// clock; the worker thread only wraps Start / RunIteration / Finish.
#pragma once

#include <cstdint>

#include "board/board_link.h"
#include "engine/calibration_collector.h"
#include "calibration/calibration_data.h"
#include "common/shared_value.h"
#include "engine/contact_gestures.h"
#include "engine/pen_report_decoder.h"
#include "engine/pointer_injector.h"
#include "common/run_state.h"
#include "engine/shortcut_sink.h"
#include "engine/worker_events.h"
#include "platform/clock.h"
#include "settings/server_settings.h"

namespace qvx {

// The dialog's fields that the worker shares with the UI thread.
struct EngineShared {
  RunState runState;
  Shared<int32_t> HoldIndicatorShown{0};
  Shared<uint8_t> ToolEngaged{0};
  // The status of the last report whose iteration ran to the end.
  Shared<uint8_t> previousStatus{wire::kStatusRelease};
};

struct WorkerContext {
  BoardLink& link;
  PenReportDecoder& decoder;
  PointerInjector& injector;
  ContactGestures& gestures;
  CalibrationCollector& collector;
  ShortcutSink& shortcuts;
  WorkerEvents& events;
  Clock& clock;
  const ServerSettings& settings;
  const CalibrationData& calibration;
  EngineShared& shared;
};

class PenWorker {
 public:
  static constexpr int32_t kReportTimeoutMs = 2000;
  static constexpr int32_t kAutoReleaseMs = 50;
  static constexpr double kJumpFilterUnits = 10.0;
  static constexpr double kJitterUnits = 1.0;
  static constexpr uint32_t kStartPauseMs = 200;
  // After a release report, and after a read that failed at once, so the loop never spins.
  static constexpr uint32_t kShortPauseMs = 1;
  // No-contact reports counted since the last press or move before the one that lifts the button:
  // the fourth lifts it.
  static constexpr uint8_t kIdleReportsBeforeRelease = 3;

  explicit PenWorker(WorkerContext context) : c_(context) {}

  // Thread life up to the loop: the tray shows connected, the state starts afresh. False when a
  // stop came first (RunState 1 or 0).
  bool Start();
  // One pass of the loop; false when the loop ends (board disconnected, stop, or report time-out).
  bool RunIteration();
  // The way out: a button still down is released, RunState becomes 0, the tray shows disconnected.
  void Finish();
  // Start, loop, Finish: what the worker thread runs.
  void Run();

 private:
  // Where the current contact stands: a press makes it Pressed, its first move Moved, and the release
  // sequence NoPress again. The left button is held on the desktop exactly while it is not NoPress.
  enum class ClickPhase : uint8_t { NoPress, Pressed, Moved };

  // How one iteration ends: with the tail, without it, or leaving the loop at once.
  enum class IterationEnd : uint8_t { Tail, NoTail, LeaveLoop };

  // Why a held button is released: the pen was lifted, or it was taken from the desktop in the
  // middle of a contact (a second finger, a calibration, the worker's end).
  enum class ReleaseCause : uint8_t { PenLifted, PenTakenAway };

  struct State {
    double prevX = 0.0, prevY = 0.0, prevSize = 0.0;
    double downX = 0.0, downY = 0.0;
    uint32_t downTime = 0;
    double sentX = 0.0, sentY = 0.0;
    double maxDeviationX = 0.0, maxDeviationY = 0.0;
    ClickPhase clickPhase = ClickPhase::NoPress;
    bool doubleClickDone = true;
    bool outside = false;
    uint8_t idleCount = 0;
    int32_t twoContactCount = 0;
    bool twoContactActive = false;
    uint32_t activityTime = 0;
    uint32_t sampleTime = 0;
  };

  // One handler per status, each in the order of its rules.
  IterationEnd OnTwoContacts(PenSample& sample);
  IterationEnd OnOneContact(PenSample& sample, uint32_t now);
  IterationEnd OnPress(const PenSample& sample, uint32_t now);
  IterationEnd OnDrag(const PenSample& sample, uint32_t now);
  IterationEnd OnRelease(PenSample& sample, uint32_t now);
  IterationEnd OnNoContact(PenSample& sample);
  IterationEnd OnNoReport(uint32_t now, bool waitedWholeTimeout);
  void AfterPressOrMove(const PenSample& sample, uint32_t now, ClickPhase phase);
  void Tail(uint8_t status, uint32_t now);
  void ReleaseSequence(ReleaseCause cause);
  void EndContactSequence(const PenSample& sample);
  void SetHoldIndicator(bool shown);
  void RenewTimes(uint32_t now) { s_.activityTime = s_.sampleTime = now; }
  bool ButtonDown() const { return s_.clickPhase != ClickPhase::NoPress; }

  bool RunningIteration();
  void CalibrationIteration();
  // For the debug trace of each iteration.
  static const char* NameOf(IterationEnd end);
  static const char* NameOf(ClickPhase phase);

  WorkerContext c_;
  State s_;
};

}  // namespace qvx
