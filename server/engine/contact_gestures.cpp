#include "engine/contact_gestures.h"

#include "common/debug_log.h"
#include "common/ticks.h"

#include <cmath>
#include <cstddef>

namespace qvx {

ContactGestures::ContactGestures(InputPort& input, Clock& clock) : input_(input), clock_(clock) {}

void ContactGestures::AddContactRecord(ContactRecordKind kind, const PenSample& sample) {
  if (kind == ContactRecordKind::Start) {
    count_ = 0;
    fired_ = false;
  }
  const B7DATA record{kind, sample.x, sample.y, sample.x2, sample.y2, clock_.GetTickCount()};
  if (count_ == 0) first_ = record;
  recent_[static_cast<std::size_t>(count_ % recent_.size())] = record;
  ++count_;
  RecognizeGesture();
}

const B7DATA& ContactGestures::Record(uint64_t index) const {
  return index == 0 ? first_ : recent_[static_cast<std::size_t>(index % recent_.size())];
}

bool ContactGestures::RecognizeGesture() {
  const uint64_t n = count_;
  if (n < 3) return false;

  // The newest record is not looked at: it may be an end record, which has no second point.
  const B7DATA& b = Record(n - 2);
  const B7DATA& g = Record(n - 3);
  const B7DATA& f = Record(0);
  if (b.x2 == 0.0 || b.y2 == 0.0 || g.x2 == 0.0 || g.y2 == 0.0) return false;

  const double spacing = std::sqrt((b.x2 - b.x1) * (b.x2 - b.x1) + (b.y2 - b.y1) * (b.y2 - b.y1));
  const double dxT = b.x1 - f.x1;
  const double dyT = b.y1 - f.y1;
  const double dx = (b.x1 - g.x1) + (b.x2 - g.x2);
  const double dy = (b.y1 - g.y1) + (b.y2 - g.y2);

  if (n == 3) {
    previousSpacing_ = spacing;
    zoomReference_ = spacing;
  }

  if (spacing >= kSwipeMinSpacing && spacing <= kSwipeMaxSpacing && !fired_ &&
      (std::fabs(dxT) > kSwipeTravel || std::fabs(dyT) > kSwipeTravel)) {
    uint8_t key = 0;
    if (dxT < -kSwipeTravel && std::fabs(dyT) < kSwipeCrossTravel) {
      key = gesture_key::kLeft;
    } else if (dxT > kSwipeTravel && std::fabs(dyT) < kSwipeCrossTravel) {
      key = gesture_key::kRight;
    } else if (std::fabs(dxT) < kSwipeCrossTravel && dyT < -kSwipeTravel) {
      key = gesture_key::kLeft;
    } else if (std::fabs(dxT) < kSwipeCrossTravel && dyT > kSwipeTravel) {
      key = gesture_key::kRight;
    }
    // A diagonal swipe sends nothing and also rules out the other gestures for this record.
    if (key != 0) {
      SendTapped(key);
      fired_ = true;
    }
    previousSpacing_ = spacing;
    return true;
  }

  if (ElapsedMs(b.time, f.time) > kHoldMs && spacing >= kSwipeMinSpacing &&
      spacing < kHoldMaxSpacing && std::fabs(dxT) <= kHoldStillness && std::fabs(dyT) <= kHoldStillness &&
      !fired_) {
    SendTapped(gesture_key::kEscape);
    fired_ = true;
    previousSpacing_ = spacing;
    return true;
  }

  const bool zoomTaken = spacing > kZoomMinSpacing && n > 3 &&
                         (spacing - zoomReference_ > kZoomChange || spacing - zoomReference_ < -kZoomChange);
  if (zoomTaken) {
    const uint8_t key = spacing > zoomReference_ ? gesture_key::kAdd : gesture_key::kSubtract;
    if (Step(key, kZoomSteps)) zoomReference_ = spacing;
  } else if (spacing > kScrollMinSpacing && std::fabs(spacing - previousSpacing_) < kScrollSpacingTolerance &&
             n > 5) {
    if (dy > kScrollStep || dx > kScrollStep) {
      Step(gesture_key::kScrollForward, kScrollSteps);
    } else if (dy < -kScrollStep || dx < -kScrollStep) {
      Step(gesture_key::kScrollBack, kScrollSteps);
    }
  }

  previousSpacing_ = spacing;
  return true;
}

bool ContactGestures::Step(uint8_t vk, int32_t steps) {
  // Zoom and scroll share the counter, so records of one count towards the other's key.
  ++stepCounter_;
  if (stepCounter_ < steps) return false;
  SendPressed(vk);
  fired_ = true;
  stepCounter_ = 0;
  return true;
}

void ContactGestures::SendTapped(uint8_t vk) {
  // The key-up follows at once so that the key is never left held and auto-repeating.
  QVX_DEBUG_LOG("inject key %02X %02X down and up", vk, gesture_key::kSwipeScanCode);
  input_.SendKey(vk, gesture_key::kSwipeScanCode, key_flags::kExtendedKey);
  input_.SendKey(vk, gesture_key::kSwipeScanCode, key_flags::kExtendedKey | key_flags::kKeyUp);
}

void ContactGestures::SendPressed(uint8_t vk) {
  QVX_DEBUG_LOG("inject key %02X down and up", vk);
  input_.SendKey(vk, 0, 0);
  input_.SendKey(vk, 0, key_flags::kKeyUp);
}

}  // namespace qvx
