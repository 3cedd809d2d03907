#include "engine/pointer_injector.h"

#include "common/debug_log.h"
#include "common/ticks.h"

#include <cstdlib>
#include <limits>

namespace qvx {
namespace {

constexpr uint32_t kMoveFlags = mouse_flags::kAbsolute | mouse_flags::kMove;

int32_t Smooth(int32_t previous, int32_t target, int32_t step) {
  const int32_t d = target - previous;  // both in 0..65535: no overflow
  // Integer division truncates toward zero, as the halving must.
  return std::abs(d) >= step ? previous + d / 2 : target;
}

}  // namespace

void PointerInjector::ClickRecord::FillOnce(AbsolutePoint a, double x, double y) {
  if (filled) return;
  filled = true;
  absolute = a;
  board = {x, y};
}

void PointerInjector::ClickRecord::Record(AbsolutePoint a, double x, double y, uint32_t now) {
  absolute = a;
  board = {x, y};
  time = now;
}

double PointerInjector::ClickRecord::DistanceSquared(double x, double y) const {
  const double dx = x - board.x;
  const double dy = y - board.y;
  return dx * dx + dy * dy;
}

bool PointerInjector::ClickRecord::Within(uint32_t now, uint32_t window) const {
  // The unsigned rule: a click from before the tick count wrapped measures its true interval.
  return WithinLastMs(now, time, window);
}

PointerInjector::PointerInjector(const CalibrationData& calibration, const DesktopPlacement& placement,
                                 const ServerSettings& settings, InputPort& input, Clock& clock)
    : calibration_(calibration), placement_(placement), settings_(settings), input_(input), clock_(clock) {}

DesktopPixel PointerInjector::penPixel() const {
  const uint64_t packed = penPoint_.Load();
  const AbsolutePoint p{static_cast<int32_t>(static_cast<uint32_t>(packed >> 32)),
                        static_cast<int32_t>(static_cast<uint32_t>(packed))};
  // The placement the point was sent over; one changed since then moves the indicator with it.
  return PixelOf(p, placement_.spansMonitors.Load() ? placement_.desktop.Get() : placement_.board.Get());
}

void PointerInjector::ResetDialogState() {
  lastButton_ = 0;
  dragMoves_ = 0;
}

bool PointerInjector::InjectPointer(double x, double y, PointerKind kind) {
  if (static_cast<uint8_t>(kind) > static_cast<uint8_t>(PointerKind::PlainMove)) return false;

  const uint32_t now = clock_.GetTickCount();
  if (!started_) {
    started_ = true;
    lastInjectionTime_ = now;
  }

  const Event event = Prepare(MapToAbsolute(calibration_, x, y), kind);

  switch (settings_.TouchMode.Load()) {
    case touch_mode::kClicksOnly:
      ClicksOnly(x, y, kind, event, now);
      break;
    case touch_mode::kClicksAndDragging:
      if (!ClicksAndDragging(x, y, kind, event, now)) return false;
      break;
    default:
      // An unknown mode injects nothing, but it still lifts a button that an earlier mode pressed
      // (a reload in the middle of a press), or the desktop's button would stay held.
      if (kind == PointerKind::LeftUp && leftHeld_) Send(event.flags, event.point);
      break;
  }

  lastInjectionTime_ = now;
  return true;
}

PointerInjector::Event PointerInjector::Prepare(AbsolutePoint mapped, PointerKind kind) {
  Event event{0, mapped};
  switch (kind) {
    case PointerKind::DragMove: {
      // A move with no left down since the last left up would be an event with no flags and no
      // effect, so none is sent at all.
      const int32_t moves = dragMoves_.Load();
      if (lastButton_.Load() == 1 && moves > 0) {
        event.point.x = Smooth(previous_.x, mapped.x, kSmoothingStep);
        event.point.y = Smooth(previous_.y, mapped.y, kSmoothingStep);
        // Saturates rather than overflowing into "no left down" after 2^31 moves of one drag.
        if (moves < std::numeric_limits<int32_t>::max()) dragMoves_ = moves + 1;
        previous_ = event.point;
        event.flags = kMoveFlags;
      }
      break;
    }
    case PointerKind::LeftDown:
      lastButton_ = 1;
      previous_ = mapped;
      dragMoves_ = 1;
      event.flags = kMoveFlags | mouse_flags::kLeftDown;
      break;
    case PointerKind::LeftUp:
      lastButton_ = 0;
      previous_ = {0, 0};
      dragMoves_ = 0;
      event.flags = kMoveFlags | mouse_flags::kLeftUp;
      break;
    case PointerKind::RightDown:
      event.flags = kMoveFlags | mouse_flags::kRightDown;
      break;
    case PointerKind::RightUp:
      event.flags = kMoveFlags | mouse_flags::kRightUp;
      break;
    case PointerKind::PlainMove:
      event.flags = kMoveFlags;
      break;
  }
  return event;
}

void PointerInjector::ClicksOnly(double x, double y, PointerKind kind, const Event& event, uint32_t now) {
  // Neither dragging nor right clicks reach the desktop in this mode.
  if (kind != PointerKind::LeftDown && kind != PointerKind::LeftUp) return;

  ClickRecord& click = clicksOnlyRecord_;
  click.FillOnce(event.point, x, y);
  const bool near = click.DistanceSquared(x, y) <= kSnapDistanceSquared;

  if (kind == PointerKind::LeftDown) {
    if (near && click.Within(now, input_.GetDoubleClickTime())) {
      Send(event.flags, click.absolute);
      click.time = now;
    } else {
      Send(event.flags, event.point);
      click.Record(event.point, x, y, now);
    }
  } else {
    Send(event.flags, near ? click.absolute : event.point);
  }
}

bool PointerInjector::ClicksAndDragging(double x, double y, PointerKind kind, const Event& event, uint32_t now) {
  ClickRecord& click = draggingRecord_;
  click.FillOnce(event.point, x, y);

  switch (kind) {
    case PointerKind::LeftDown:
      // Strictly inside here, unlike the clicks-only mode.
      if (!movedAway_ && click.DistanceSquared(x, y) < kSnapDistanceSquared &&
          click.Within(now, input_.GetDoubleClickTime())) {
        Send(event.flags, click.absolute);  // the click time is kept, so a third tap does not snap
      } else {
        Send(event.flags, event.point);
        click.Record(event.point, x, y, now);
      }
      movedAway_ = false;
      return true;
    case PointerKind::DragMove: {
      if (!movedAway_ && click.DistanceSquared(x, y) > kSnapDistanceSquared) movedAway_ = true;
      const int32_t sinceLast = ElapsedMs(now, lastInjectionTime_);
      if (settings_.DragDelay.Load() != 0 && sinceLast < settings_.DragDelay_Delayvalue.Load()) return false;
      Send(event.flags, event.point);
      return true;
    }
    case PointerKind::LeftUp:
      // A click that never strayed is released where it was pressed.
      Send(event.flags, movedAway_ ? event.point : click.absolute);
      movedAway_ = false;
      return true;
    case PointerKind::RightDown:
    case PointerKind::RightUp:
    case PointerKind::PlainMove:
      Send(event.flags, event.point);
      return true;
  }
  return true;
}

void PointerInjector::Send(uint32_t flags, AbsolutePoint p) {
  if (flags == 0) return;
  if ((flags & mouse_flags::kLeftDown) != 0) leftHeld_ = true;
  if ((flags & mouse_flags::kLeftUp) != 0) leftHeld_ = false;
  // Every rule above works on the board's monitor; only the event that leaves is moved onto the
  // desktop of several monitors.
  if (placement_.spansMonitors.Load()) {
    flags |= mouse_flags::kVirtualDesk;
    p = OnVirtualDesktop(p, placement_.board.Get(), placement_.desktop.Get());
  }
  penPoint_ = (uint64_t{static_cast<uint32_t>(p.x)} << 32) | static_cast<uint32_t>(p.y);
  QVX_DEBUG_LOG("inject mouse %04X %d %d", flags, p.x, p.y);
  input_.SendMouse(flags, p.x, p.y);
}

}  // namespace qvx
