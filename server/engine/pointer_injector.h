// PointerInjector: turns one pointer event of the touch state machine into one absolute mouse event.
// It maps the board point to the screen, halves large jumps while dragging, and, depending on the
// touch mode, snaps a quick second press onto the first so the desktop sees a double click, keeps a
// click in place when the pen wobbles, and throttles dragging.
#pragma once

#include <cstdint>

#include "calibration/calibration_data.h"
#include "calibration/coordinate_mapping.h"
#include "common/shared_value.h"
#include "platform/clock.h"
#include "platform/input_port.h"
#include "settings/server_settings.h"

namespace qvx {

// The numbers are the event kinds the touch state machine has always passed.
enum class PointerKind : uint8_t {
  DragMove = 0,  // a move while the left button is down
  LeftDown = 1,
  LeftUp = 2,
  RightDown = 3,
  RightUp = 4,
  PlainMove = 5,  // a move without a button
};

namespace touch_mode {
inline constexpr int32_t kClicksOnly = 1;
inline constexpr int32_t kClicksAndDragging = 2;
}  // namespace touch_mode

// Called only on the pen worker thread. One injector lives for the whole program, so the click
// records of a previous connection still count for the first press of the next one.
class PointerInjector {
 public:
  // A press within this squared board distance of the last click lands on the click's point.
  static constexpr double kSnapDistanceSquared = 9.0;
  // A drag move smaller than this (absolute units, per axis) is taken as it is; larger ones are halved.
  static constexpr int32_t kSmoothingStep = 100;

  PointerInjector(const CalibrationData& calibration, const DesktopPlacement& placement,
                  const ServerSettings& settings, InputPort& input, Clock& clock);

  // False for an unknown kind (nothing changes) and for a drag move held back by the drag delay;
  // true otherwise, also when the touch mode injects nothing for the kind.
  bool InjectPointer(double x, double y, PointerKind kind);

  // The dialog's start-up clears its part of the state. Meant for before the worker starts; a call
  // during a drag would drop that drag's moves.
  void ResetDialogState();

  // The pixel of the last event sent, for the user-interface thread: where the pen is on a desktop
  // whose cursor cannot be read. The corner of the board's monitor (or desktop) before the first.
  DesktopPixel penPixel() const;

  // For tests and diagnostics.
  uint8_t lastButton() const { return lastButton_; }
  int32_t dragMoves() const { return dragMoves_; }
  uint32_t lastInjectionTime() const { return lastInjectionTime_; }
  bool movedAway() const { return movedAway_; }

 private:
  struct ClickRecord {
    bool filled = false;  // the points are taken from the first call that reaches the mode's branch
    AbsolutePoint absolute;
    BoardPoint board;
    uint32_t time = 0;

    void FillOnce(AbsolutePoint a, double x, double y);
    void Record(AbsolutePoint a, double x, double y, uint32_t now);
    double DistanceSquared(double x, double y) const;
    bool Within(uint32_t now, uint32_t window) const;
  };

  // The event prepared from the kind; flags 0 means nothing is to be sent.
  struct Event {
    uint32_t flags = 0;
    AbsolutePoint point;
  };

  Event Prepare(AbsolutePoint mapped, PointerKind kind);
  void ClicksOnly(double x, double y, PointerKind kind, const Event& event, uint32_t now);
  // False when the drag delay holds the move back.
  bool ClicksAndDragging(double x, double y, PointerKind kind, const Event& event, uint32_t now);
  void Send(uint32_t flags, AbsolutePoint p);

  const CalibrationData& calibration_;
  const DesktopPlacement& placement_;
  const ServerSettings& settings_;
  InputPort& input_;
  Clock& clock_;

  // The dialog's part, cleared from the UI thread, so shared.
  Shared<uint8_t> lastButton_{0};
  Shared<int32_t> dragMoves_{0};
  // The last event's point as sent, x in the high half, y in the low: one store, so a reader never
  // takes x and y of two events. The pixel is made from it only when asked for.
  Shared<uint64_t> penPoint_{0};

  // The part that lives as long as the program.
  AbsolutePoint previous_;
  bool started_ = false;
  uint32_t lastInjectionTime_ = 0;
  ClickRecord clicksOnlyRecord_;
  ClickRecord draggingRecord_;
  bool movedAway_ = false;
  bool leftHeld_ = false;  // a left down was sent and its left up not yet
};

}  // namespace qvx
