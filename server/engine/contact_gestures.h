// ContactGestures: the records of a two-finger sequence and the recogniser that turns how the two
// points move into keystrokes: a swipe becomes an arrow key, a still hold Escape, spreading or
// pinching the keypad plus or minus, and both fingers moving together R or S.
#pragma once

#include <array>
#include <cstdint>

#include "engine/pen_report_decoder.h"
#include "platform/clock.h"
#include "platform/input_port.h"

namespace qvx {

// Where a record stands in its sequence; the numbers are the record's kind byte.
enum class ContactRecordKind : uint8_t {
  Continuation = 0,
  Start = 1,
  End = 2,
};

// One two-contact record, in the board's own axes (neither oriented nor mapped).
struct B7DATA {
  ContactRecordKind kind = ContactRecordKind::Continuation;
  double x1 = 0.0;
  double y1 = 0.0;
  double x2 = 0.0;  // 0.0 in an end record made from a report that has no second point
  double y2 = 0.0;
  uint32_t time = 0;
};

namespace gesture_key {
inline constexpr uint8_t kLeft = 0x25;
inline constexpr uint8_t kRight = 0x27;
inline constexpr uint8_t kEscape = 0x1B;
inline constexpr uint8_t kAdd = 0x6B;
inline constexpr uint8_t kSubtract = 0x6D;
inline constexpr uint8_t kScrollForward = 0x52;  // R
inline constexpr uint8_t kScrollBack = 0x53;     // S
// The swipe and hold keys all go out with the scan code of the left arrow.
inline constexpr uint8_t kSwipeScanCode = 0x25;
}  // namespace gesture_key

// Called only on the pen worker thread. One object lives for the whole program: the spacing, the
// zoom reference and the step counter carry over from one sequence to the next.
class ContactGestures {
 public:
  static constexpr double kSwipeMinSpacing = 10.0;
  static constexpr double kSwipeMaxSpacing = 30.0;
  static constexpr double kSwipeTravel = 20.0;
  static constexpr double kSwipeCrossTravel = 10.0;
  static constexpr int32_t kHoldMs = 1500;
  static constexpr double kHoldMaxSpacing = 20.0;  // exclusive; the minimum is the swipe's
  static constexpr double kHoldStillness = 3.0;
  static constexpr double kZoomMinSpacing = 8.0;
  static constexpr double kZoomChange = 5.0;
  static constexpr int32_t kZoomSteps = 2;
  static constexpr double kScrollMinSpacing = 12.0;
  static constexpr double kScrollSpacingTolerance = 4.0;
  static constexpr double kScrollStep = 1.0;
  static constexpr int32_t kScrollSteps = 3;

  ContactGestures(InputPort& input, Clock& clock);

  // A start record empties the buffer and clears the fired flag first; every record then runs the
  // recogniser.
  void AddContactRecord(ContactRecordKind kind, const PenSample& sample);
  // True when the records were evaluated, whether or not a key was sent.
  bool RecognizeGesture();

  bool fired() const { return fired_; }
  uint64_t recordCount() const { return count_; }

 private:
  // The recogniser reads only the first record and the last three, so only those are kept.
  const B7DATA& Record(uint64_t index) const;
  void SendTapped(uint8_t vk);   // swipe and hold keys
  void SendPressed(uint8_t vk);  // zoom and scroll keys
  // One qualifying record towards a zoom or scroll key; true when this one sends it.
  bool Step(uint8_t vk, int32_t steps);

  InputPort& input_;
  Clock& clock_;

  B7DATA first_;
  std::array<B7DATA, 3> recent_{};  // record i at recent_[i % 3]
  uint64_t count_ = 0;
  bool fired_ = false;

  double previousSpacing_ = 0.0;
  double zoomReference_ = 0.0;
  int32_t stepCounter_ = 0;
};

}  // namespace qvx
