// The animated picture control. A GIF of two or more frames is split into one-frame GIFs that the
// platform decodes once, at load time; a thread of the control's own then plays them onto the
// drawing surface, which the control's paint copies to the window, when two or more of them could
// be decoded (with one, that frame is drawn once). Any other picture, a one-frame GIF among them, is
// decoded whole and drawn once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "picture/animation_player.h"
#include "picture/canvas.h"
#include "picture/gif_blocks.h"
#include "platform/picture_port.h"

namespace qvx::picture {

class CPictureEx {
 public:
  // The colour of a control that holds no picture.
  static constexpr Colour kEmptyBackground = 0xFFFFFF;
  // How long StopAnimation waits for the thread before it says so; it then waits on, because the
  // thread draws into the surface and frames that a release is about to free.
  static constexpr uint32_t kStopWaitMs = 5000;

  // Both platforms outlive the control.
  CPictureEx(PicturePlatform& platform, ThreadPlatform& threads);
  ~CPictureEx();
  CPictureEx(const CPictureEx&) = delete;
  CPictureEx& operator=(const CPictureEx&) = delete;

  // True when a picture was loaded from the program's resource `name` of type `type`.
  bool LoadResourcePicture(const ResourceName& name, const std::string& type);
  // True when a picture was loaded; the data is only read during the call.
  bool LoadPicture(std::span<const uint8_t> data);
  // Ignored until a picture has been loaded.
  void SetBackgroundColor(Colour colour);
  // True when a single picture was drawn; false when the animation thread was started, or when
  // nothing could be drawn.
  bool Play();
  // Returns once the animation thread has ended; a later Play goes on from the current frame.
  void StopAnimation();
  // Stops the animation and goes back to its first frame on a clear picture, as after the last frame:
  // the next Play starts the animation afresh.
  void Rewind();
  // Back to the state after construction.
  void ReleasePicture();
  // The window is being destroyed: the thread must not draw for it any more.
  void OnDestroy() { StopAnimation(); }

  // Paint: runs `show` with the drawing surface (Width x Height from its origin is the picture)
  // under the surface's lock; false when there is no surface.
  bool Paint(const std::function<void(const Surface&)>& show) const { return canvas_.Show(show); }

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  Colour BackgroundColor() const { return state_.background; }
  bool IsGif() const { return isGif_; }
  bool IsPrepared() const { return prepared_; }
  bool IsPlaying() const { return state_.playing; }
  bool HasAnimationThread() const { return thread_ != nullptr; }
  bool HasSinglePicture() const { return single_ != nullptr; }
  size_t FrameCount() const { return frames_.size(); }
  const FrameRecord& Frame(size_t index) const { return frames_.at(index).record; }
  uint32_t CurrentFrame() const { return state_.currentFrame; }

 private:
  bool LoadGif(std::span<const uint8_t> data);
  bool LoadSingle(std::span<const uint8_t> data, bool sizeFromPicture);
  bool PrepareSurface(int32_t width, int32_t height);

  PicturePlatform& platform_;
  ThreadPlatform& threads_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool isGif_ = false;
  bool prepared_ = false;
  AnimationState state_;
  Canvas canvas_;
  std::unique_ptr<StopEvent> stopEvent_;
  std::unique_ptr<AnimationThread> thread_;
  std::unique_ptr<Picture> single_;
  std::vector<AnimationFrame> frames_;
};

}  // namespace qvx::picture
