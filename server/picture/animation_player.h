// One run of the animation: each frame is drawn at its place, held for its delay on the stop event,
// disposed of as its graphic control extension asks, and after the last frame the picture starts
// again on a clear background, for ever. The thread around it only calls Run, so a test can drive
// the frames one at a time on a virtual clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "picture/canvas.h"
#include "picture/gif_blocks.h"
#include "platform/picture_port.h"

namespace qvx::picture {

struct AnimationFrame {
  FrameRecord record;
  std::unique_ptr<Picture> picture;  // never null: frames the decoder rejects are left out
};

// Delays of at least 5 hundredths are kept; shorter ones (0 to 4, which many encoders write to mean
// "as fast as you can") are shown for 100 ms.
inline constexpr uint32_t kMinimumKeptDelay = 5;
inline constexpr uint32_t kShortDelayShowMs = 100;
// A frame without a graphic control extension carries no delay at all.
inline constexpr uint32_t kNoDelayShowMs = 100;

uint32_t FrameShowMs(const FrameRecord& record);
// Where a frame is drawn on the picture: its image descriptor's rectangle.
Rect PlaceOf(const FrameRecord& record);

// GIF disposal methods that change the picture after a frame's delay.
inline constexpr uint32_t kDisposeToBackground = 2;
inline constexpr uint32_t kDisposeToPrevious = 3;

// The control's side of a run. The control changes `stopping` and reads the rest between runs.
struct AnimationState {
  std::atomic<Colour> background{0};
  std::atomic<uint32_t> currentFrame{0};
  std::atomic<bool> playing{false};
  std::atomic<bool> stopping{false};
};

class AnimationPlayer {
 public:
  AnimationPlayer(std::span<const AnimationFrame> frames, Canvas& canvas, AnimationState& state, StopEvent& stop,
                  PicturePlatform& platform)
      : frames_(frames), canvas_(canvas), state_(state), stop_(stop), platform_(platform) {}

  // The thread's whole life: plays from the current frame until a stop is asked for.
  void Run();

  // A run that stopped during a frame's delay left that frame on the picture: undo its disposal.
  void UndoCurrentDisposal();
  // Draws the current frame, holds it, disposes of it and moves on to the next; false when a stop
  // came first (the frame then stays current and is not disposed of).
  bool ShowCurrentFrame();

 private:
  void Dispose(const FrameRecord& record);

  std::span<const AnimationFrame> frames_;
  Canvas& canvas_;
  AnimationState& state_;
  StopEvent& stop_;
  PicturePlatform& platform_;
};

}  // namespace qvx::picture
