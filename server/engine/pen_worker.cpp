#include "engine/pen_worker.h"

#include <algorithm>
#include <cmath>

#include "calibration/coordinate_mapping.h"
#include "common/debug_log.h"
#include "common/ticks.h"

namespace qvx {
namespace {

using shortcut_code::kEraser;
using shortcut_code::kFreeMove;
using shortcut_code::kPen;
using shortcut_code::kToolOff;

}  // namespace

const char* PenWorker::NameOf(IterationEnd end) {
  switch (end) {
    case IterationEnd::Tail:
      return "tail";
    case IterationEnd::NoTail:
      return "no tail";
    case IterationEnd::LeaveLoop:
      return "leave";
  }
  return "?";
}

const char* PenWorker::NameOf(ClickPhase phase) {
  switch (phase) {
    case ClickPhase::NoPress:
      return "no press";
    case ClickPhase::Pressed:
      return "pressed";
    case ClickPhase::Moved:
      return "moved";
  }
  return "?";
}

bool PenWorker::Start() {
  c_.events.SetTrayState(TrayState::Connected);
  c_.collector.Reset();
  s_.prevX = s_.prevY = s_.prevSize = 0.0;
  c_.clock.Sleep(kStartPauseMs);
  const uint32_t now = c_.clock.GetTickCount();
  const State fresh{};
  s_ = fresh;
  s_.downTime = s_.activityTime = s_.sampleTime = now;
  return c_.shared.runState > RunStateValue::StopRequested;
}

void PenWorker::Run() {
  if (Start()) {
    while (RunIteration()) {
    }
  }
  Finish();
}

bool PenWorker::RunIteration() {
  if (!c_.link.IsConnected()) return false;
  const RunStateValue state = c_.shared.runState;
  if (state == RunStateValue::Running) {
    if (!RunningIteration()) return false;
  } else if (run_state::IsCalibrationRun(state)) {
    CalibrationIteration();
  }
  return c_.shared.runState >= RunStateValue::Running;
}

void PenWorker::Finish() {
  // A board lost in the middle of a contact must not leave the button held on the desktop.
  if (ButtonDown()) ReleaseSequence(ReleaseCause::PenTakenAway);
  c_.shared.runState.Store(RunStateValue::NotConnected);
  c_.events.SetTrayState(TrayState::Disconnected);
}

void PenWorker::CalibrationIteration() {
  // The pen now belongs to the calibration, even one cancelled before this pass: a press still
  // held must not stay down through it or after it.
  if (ButtonDown()) ReleaseSequence(ReleaseCause::PenTakenAway);
  // RunState is read again: the UI thread may have cancelled or stopped the calibration since the
  // loop looked, and only a target being collected has a slot to collect into.
  const RunStateValue state = c_.shared.runState;
  if (run_state::IsCollectingCalibration(state)) {
    c_.collector.CollectTarget(state);
    return;
  }
  if (state == RunStateValue::IdentifyMonitor) {
    c_.collector.AwaitMonitorTouch();
    return;
  }
  if (state != RunStateValue::CalibrationEnded) return;
  // Back to normal operation with the new calibration; the contact starts afresh (the release
  // above has ended any press).
  c_.collector.Reset();
  s_.prevX = s_.prevY = s_.prevSize = 0.0;
  s_.activityTime = c_.clock.GetTickCount();
  c_.shared.runState.CompareExchange(RunStateValue::CalibrationEnded, RunStateValue::Running);
}

// Returns false when the loop must end at once (report time-out).
bool PenWorker::RunningIteration() {
  PenSample sample;  // every field 0.0
  const uint32_t readStart = c_.clock.GetTickCount();
  const uint8_t status = c_.decoder.ReadPenSample(sample);
  const uint32_t now = c_.clock.GetTickCount();

  IterationEnd end = IterationEnd::Tail;
  switch (status) {
    case wire::kStatusMultiTouch:
      end = OnTwoContacts(sample);
      break;
    case wire::kStatusTouch:
      end = OnOneContact(sample, now);
      break;
    case wire::kStatusRelease:
      end = OnRelease(sample, now);
      break;
    case wire::kStatusIdle:
      end = OnNoContact(sample);
      break;
    default:  // any other status, and no report at all
      end = OnNoReport(now, BoardLink::WaitedWholeTimeout(readStart, now));
      break;
  }
  switch (end) {
    case IterationEnd::Tail:
      Tail(status, now);
      break;
    case IterationEnd::NoTail:
    case IterationEnd::LeaveLoop:
      break;
  }
  QVX_DEBUG_LOG("worker: status %02X -> %s, %s", status, NameOf(end), NameOf(s_.clickPhase));
  return end != IterationEnd::LeaveLoop;
}

PenWorker::IterationEnd PenWorker::OnTwoContacts(PenSample& sample) {
  // A second finger ends the pen's contact: the button is released where the pen was, and the
  // sequence's record carries that point as its first.
  if (ButtonDown()) {
    sample.x = s_.prevX;
    sample.y = s_.prevY;
    ReleaseSequence(ReleaseCause::PenTakenAway);
  }
  if (s_.twoContactCount == 0) {
    c_.gestures.AddContactRecord(ContactRecordKind::Start, sample);
    s_.twoContactCount = 1;
    s_.twoContactActive = true;
    s_.doubleClickDone = false;
  } else {
    c_.gestures.AddContactRecord(ContactRecordKind::Continuation, sample);
    ++s_.twoContactCount;
  }
  return IterationEnd::Tail;
}

PenWorker::IterationEnd PenWorker::OnOneContact(PenSample& sample, uint32_t now) {
  if (c_.shared.previousStatus == wire::kStatusMultiTouch && s_.twoContactCount >= 2) {
    EndContactSequence(sample);
  }

  // Jump filter: a sample far from the last one starts over without any mouse action.
  if (std::fabs(sample.x - s_.prevX) > kJumpFilterUnits || std::fabs(sample.y - s_.prevY) > kJumpFilterUnits) {
    s_.prevX = sample.x;
    s_.prevY = sample.y;
    s_.prevSize = sample.contactSize;
    RenewTimes(now);
    return IterationEnd::NoTail;
  }

  // A pressed pen resting exactly still arms the right click once it has been held long enough.
  // Before the press a still sample presses like any other, so a perfectly still tap is not lost.
  if (ButtonDown() && sample.x == s_.prevX && sample.y == s_.prevY) {
    const int32_t area = c_.settings.RightClick_Areavalue;
    if (c_.shared.HoldIndicatorShown == 0 && area > s_.maxDeviationX && area > s_.maxDeviationY &&
        ElapsedMs(now, s_.downTime) > c_.settings.RightClick_Delayvalue && !s_.outside &&
        c_.settings.RightClickDisabled == 0) {
      SetHoldIndicator(true);
    }
    RenewTimes(now);
    return IterationEnd::NoTail;
  }

  s_.prevX = sample.x;
  s_.prevY = sample.y;
  s_.prevSize = sample.contactSize;
  return ButtonDown() ? OnDrag(sample, now) : OnPress(sample, now);
}

PenWorker::IterationEnd PenWorker::OnPress(const PenSample& sample, uint32_t now) {
  s_.maxDeviationX = std::fabs(sample.x - s_.downX);
  s_.maxDeviationY = std::fabs(sample.y - s_.downY);

  // A quick second tap near the first is completed as a double click at the first tap's point.
  const int32_t doubleArea = c_.settings.DoubleClick_Areavalue;
  if (!s_.doubleClickDone && doubleArea > s_.maxDeviationX && doubleArea > s_.maxDeviationY &&
      ElapsedMs(now, s_.downTime) < c_.settings.DoubleClick_Speedvalue && c_.settings.DoubleClick != 0) {
    c_.injector.InjectPointer(s_.downX, s_.downY, PointerKind::LeftDown);
    c_.injector.InjectPointer(s_.downX, s_.downY, PointerKind::LeftUp);
    s_.doubleClickDone = true;
    RenewTimes(now);
    return IterationEnd::NoTail;
  }

  const int32_t area = c_.settings.RightClick_Areavalue;
  if ((s_.maxDeviationX > area || s_.maxDeviationY > area) && c_.shared.HoldIndicatorShown != 0) {
    SetHoldIndicator(false);
  }

  if (!InActiveArea(c_.calibration, sample.x, sample.y)) {
    s_.outside = true;  // the next sample tries the press again
    return IterationEnd::NoTail;
  }

  // The contact's size picks the drawing tool.
  const double size = sample.contactSize;
  const int32_t eraser = c_.settings.EraserSize;
  const int32_t freeMove = c_.settings.FreeMoveSize;
  if (size >= eraser && c_.shared.ToolEngaged == 0) {
    c_.shortcuts.RunShortcutAction(kEraser);
    c_.shared.ToolEngaged = 1;
  } else if (freeMove < size && size < eraser && c_.shared.ToolEngaged == 0) {
    c_.shortcuts.RunShortcutAction(kFreeMove);
  } else {
    c_.shortcuts.RunShortcutAction(kPen);
  }

  c_.injector.InjectPointer(sample.x, sample.y, PointerKind::LeftDown);
  s_.downTime = now;
  s_.downX = sample.x;
  s_.downY = sample.y;
  s_.maxDeviationX = s_.maxDeviationY = 0.0;
  AfterPressOrMove(sample, now, ClickPhase::Pressed);
  return IterationEnd::Tail;
}

PenWorker::IterationEnd PenWorker::OnDrag(const PenSample& sample, uint32_t now) {
  s_.maxDeviationX = std::max(s_.maxDeviationX, std::fabs(sample.x - s_.downX));
  s_.maxDeviationY = std::max(s_.maxDeviationY, std::fabs(sample.y - s_.downY));
  if (!InActiveArea(c_.calibration, sample.x, sample.y)) return IterationEnd::NoTail;

  const int32_t area = c_.settings.RightClick_Areavalue;
  if ((s_.maxDeviationX > area || s_.maxDeviationY > area) && c_.shared.HoldIndicatorShown != 0) {
    SetHoldIndicator(false);
  }

  const double dx = sample.x - s_.sentX;
  const double dy = sample.y - s_.sentY;
  if (std::sqrt(dx * dx + dy * dy) < kJitterUnits) {
    RenewTimes(now);
    return IterationEnd::NoTail;
  }

  c_.injector.InjectPointer(sample.x, sample.y, PointerKind::DragMove);
  AfterPressOrMove(sample, now, ClickPhase::Moved);
  return IterationEnd::Tail;
}

void PenWorker::AfterPressOrMove(const PenSample& sample, uint32_t now, ClickPhase phase) {
  s_.clickPhase = phase;
  s_.idleCount = 0;
  s_.twoContactCount = 0;
  s_.sentX = sample.x;
  s_.sentY = sample.y;
  RenewTimes(now);
}

PenWorker::IterationEnd PenWorker::OnRelease(PenSample& sample, uint32_t now) {
  // The second release report in a row lifts the button.
  if (ButtonDown() && c_.shared.previousStatus == wire::kStatusRelease) {
    sample.x = s_.prevX;
    sample.y = s_.prevY;
    ReleaseSequence(ReleaseCause::PenLifted);
  }
  if (s_.twoContactCount > 0 && s_.twoContactActive) EndContactSequence(sample);
  s_.activityTime = now;
  c_.clock.Sleep(kShortPauseMs);
  return IterationEnd::Tail;
}

PenWorker::IterationEnd PenWorker::OnNoContact(PenSample& sample) {
  // The fourth no-contact report after the last press or move lifts the button.
  if (s_.idleCount >= kIdleReportsBeforeRelease && ButtonDown()) {
    s_.idleCount = 0;
    ReleaseSequence(ReleaseCause::PenLifted);
  } else if (s_.idleCount > 0 && s_.twoContactCount > 0 && s_.twoContactActive) {
    EndContactSequence(sample);
  }
  ++s_.idleCount;
  s_.outside = false;
  return IterationEnd::Tail;
}

PenWorker::IterationEnd PenWorker::OnNoReport(uint32_t now, bool waitedWholeTimeout) {
  // The board is lost. A stop or calibration the UI asked for meanwhile stands.
  if (ElapsedMs(now, s_.activityTime) > kReportTimeoutMs &&
      c_.shared.runState.CompareExchange(RunStateValue::Running, RunStateValue::StopRequested)) {
    return IterationEnd::LeaveLoop;
  }
  // The pause keeps a read that fails at once (an unplugged device, a damaged or swallowed block)
  // from spinning; a read that waited out its whole time-out has paused already, and a silent
  // board then wakes the worker once a time-out, not twice.
  if (!waitedWholeTimeout) c_.clock.Sleep(kShortPauseMs);
  return IterationEnd::Tail;
}

void PenWorker::Tail(uint8_t status, uint32_t now) {
  // A dragged contact whose samples stopped coming is released, whatever the reports in between.
  if (s_.clickPhase == ClickPhase::Moved && ElapsedMs(now, s_.sampleTime) > kAutoReleaseMs && !s_.doubleClickDone) {
    ReleaseSequence(ReleaseCause::PenLifted);
  }
  c_.shared.previousStatus = status;
}

void PenWorker::ReleaseSequence(ReleaseCause cause) {
  c_.injector.InjectPointer(s_.prevX, s_.prevY, PointerKind::LeftUp);
  if (c_.shared.ToolEngaged != 0) {
    c_.shortcuts.RunShortcutAction(kToolOff);
    c_.shared.ToolEngaged = 0;
  }
  if (c_.shared.HoldIndicatorShown != 0) {
    SetHoldIndicator(false);
    switch (cause) {
      case ReleaseCause::PenLifted:
        // A right click always follows the left press and release of the same contact.
        c_.injector.InjectPointer(s_.downX, s_.downY, PointerKind::RightDown);
        c_.injector.InjectPointer(s_.downX, s_.downY, PointerKind::RightUp);
        break;
      case ReleaseCause::PenTakenAway:
        break;  // the pen never lifted: a right click would open a menu nobody asked for
    }
  }
  s_.outside = false;
  s_.clickPhase = ClickPhase::NoPress;
  s_.doubleClickDone = false;
}

void PenWorker::EndContactSequence(const PenSample& sample) {
  c_.gestures.AddContactRecord(ContactRecordKind::End, sample);
  s_.twoContactCount = 0;
  s_.twoContactActive = false;
}

void PenWorker::SetHoldIndicator(bool shown) {
  c_.shared.HoldIndicatorShown = shown ? 1 : 0;
  c_.events.RequestPaint();
}

}  // namespace qvx
