#include "picture/canvas.h"

#include <algorithm>

namespace qvx::picture {

bool Canvas::Make(PicturePlatform& platform, int32_t width, int32_t height) {
  std::unique_ptr<Surface> surface;
  if (width >= 0 && height >= 0) surface = platform.MakeSurface(width, height);
  std::lock_guard lock(mutex_);
  saved_.reset();
  surface_ = std::move(surface);
  width_ = surface_ ? width : 0;
  height_ = surface_ ? height : 0;
  return surface_ != nullptr;
}

void Canvas::Release() {
  std::lock_guard lock(mutex_);
  saved_.reset();
  surface_.reset();
  width_ = 0;
  height_ = 0;
}

bool Canvas::Exists() const {
  std::lock_guard lock(mutex_);
  return surface_ != nullptr;
}

// In 64 bits: a frame at 65535 with a width of 65535 must not wrap into the surface.
std::optional<Rect> Canvas::ClipLocked(const Rect& area) const {
  if (!surface_) return std::nullopt;
  const int64_t left = std::max<int64_t>(area.left, 0);
  const int64_t top = std::max<int64_t>(area.top, 0);
  const int64_t right = std::min<int64_t>(int64_t{area.left} + area.width, width_);
  const int64_t bottom = std::min<int64_t>(int64_t{area.top} + area.height, height_);
  if (right <= left || bottom <= top) return std::nullopt;
  return Rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
              static_cast<int32_t>(bottom - top)};
}

void Canvas::Fill(const Rect& area, Colour colour) {
  std::lock_guard lock(mutex_);
  if (const auto clipped = ClipLocked(area)) surface_->Fill(*clipped, colour);
}

void Canvas::FillAll(Colour colour) {
  std::lock_guard lock(mutex_);
  if (const auto clipped = ClipLocked({0, 0, width_, height_})) surface_->Fill(*clipped, colour);
}

bool Canvas::Render(const Picture& picture, const Rect& place) {
  std::lock_guard lock(mutex_);
  const auto clip = ClipLocked(place);
  return clip && surface_->Render(picture, place, *clip);
}

void Canvas::SaveUnder(const Rect& area) {
  std::lock_guard lock(mutex_);
  saved_.reset();
  if (const auto clipped = ClipLocked(area)) {
    saved_ = surface_->Save(*clipped);
    savedArea_ = *clipped;
  }
}

bool Canvas::RestoreSaved() {
  std::lock_guard lock(mutex_);
  if (!saved_) return false;
  surface_->Restore(*saved_, savedArea_);
  saved_.reset();
  return true;
}

bool Canvas::HasSaved() const {
  std::lock_guard lock(mutex_);
  return saved_ != nullptr;
}

bool Canvas::Show(const std::function<void(const Surface&)>& show) const {
  std::lock_guard lock(mutex_);
  if (!surface_) return false;
  show(*surface_);
  return true;
}

}  // namespace qvx::picture
