#include "picture/animation_player.h"

namespace qvx::picture {

Rect PlaceOf(const FrameRecord& record) {
  // Each field is a 16-bit value of the image descriptor.
  return Rect{static_cast<int32_t>(record.left), static_cast<int32_t>(record.top), static_cast<int32_t>(record.width),
              static_cast<int32_t>(record.height)};
}

uint32_t FrameShowMs(const FrameRecord& record) {
  if (!record.hasControlExtension) return kNoDelayShowMs;
  return record.delay >= kMinimumKeptDelay ? record.delay * 10 : kShortDelayShowMs;
}

void AnimationPlayer::Run() {
  state_.playing = true;
  UndoCurrentDisposal();
  while (!state_.stopping && ShowCurrentFrame()) {
  }
  state_.playing = false;
}

void AnimationPlayer::Dispose(const FrameRecord& record) {
  if (record.disposal == kDisposeToBackground) {
    canvas_.Fill(PlaceOf(record), state_.background);
  } else if (record.disposal == kDisposeToPrevious) {
    canvas_.RestoreSaved();
  }
}

void AnimationPlayer::UndoCurrentDisposal() {
  if (state_.currentFrame >= frames_.size()) return;
  Dispose(frames_[state_.currentFrame].record);
}

bool AnimationPlayer::ShowCurrentFrame() {
  if (frames_.empty()) return false;
  uint32_t index = state_.currentFrame;
  if (index >= frames_.size()) index = 0;
  const AnimationFrame& frame = frames_[index];
  const Rect place = PlaceOf(frame.record);

  if (frame.record.disposal == kDisposeToPrevious) canvas_.SaveUnder(place);
  if (canvas_.Render(*frame.picture, place)) platform_.InvalidateControl();
  if (state_.stopping) return false;
  stop_.Wait(FrameShowMs(frame.record));
  if (state_.stopping) return false;
  Dispose(frame.record);

  ++index;
  if (index >= frames_.size()) {
    index = 0;
    canvas_.FillAll(state_.background);
  }
  state_.currentFrame = index;
  return true;
}

}  // namespace qvx::picture
