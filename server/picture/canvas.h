// The drawing surface and the background saved under a frame, behind one lock: the animation thread
// draws into it while the user-interface thread paints from it, so a paint never shows a frame that
// is half drawn. Frame rectangles come from the GIF and may lie partly or wholly outside the
// picture: every fill, save and render is clipped here, before it reaches the platform.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/picture_port.h"

namespace qvx::picture {

class Canvas {
 public:
  // Replaces any surface with a new one; false (and no surface) when it cannot be made.
  bool Make(PicturePlatform& platform, int32_t width, int32_t height);
  void Release();
  bool Exists() const;

  void Fill(const Rect& area, Colour colour);
  void FillAll(Colour colour);
  // False when nothing of the picture lies on the surface or the platform could not draw it.
  bool Render(const Picture& picture, const Rect& place);
  // Keeps the pixels under `area` until RestoreSaved puts them back.
  void SaveUnder(const Rect& area);
  // Puts the saved pixels back and drops them; false when none were saved.
  bool RestoreSaved();
  bool HasSaved() const;

  // Runs `show` with the surface under the lock; false when there is no surface.
  bool Show(const std::function<void(const Surface&)>& show) const;

 private:
  std::optional<Rect> ClipLocked(const Rect& area) const;

  mutable std::mutex mutex_;
  std::unique_ptr<Surface> surface_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::unique_ptr<SavedArea> saved_;
  Rect savedArea_;
};

}  // namespace qvx::picture
