#include "picture/picture_ex.h"

namespace qvx::picture {

CPictureEx::CPictureEx(PicturePlatform& platform, ThreadPlatform& threads)
    : platform_(platform), threads_(threads), stopEvent_(threads.MakeStopEvent()) {
  state_.background = kEmptyBackground;
}

CPictureEx::~CPictureEx() { ReleasePicture(); }

bool CPictureEx::LoadResourcePicture(const ResourceName& name, const std::string& type) {
  const auto bytes = platform_.ReadResource(name, type);
  if (!bytes) return false;
  return LoadPicture(*bytes);
}

bool CPictureEx::LoadPicture(std::span<const uint8_t> data) {
  ReleasePicture();
  const bool loaded = HasGifSignature(data) ? LoadGif(data) : LoadSingle(data, true);
  // A failed load leaves nothing half made behind it.
  if (!loaded) ReleasePicture();
  return loaded;
}

bool CPictureEx::LoadSingle(std::span<const uint8_t> data, bool sizeFromPicture) {
  single_ = platform_.Decode(data);
  if (!single_) return false;
  if (sizeFromPicture) {
    const PixelSize size = single_->Size();
    width_ = size.width;
    height_ = size.height;
  }
  return PrepareSurface(width_, height_);
}

bool CPictureEx::LoadGif(std::span<const uint8_t> data) {
  isGif_ = true;
  // Data that ends inside its logical screen or colour table has no graphic block.
  const auto header = ReadGifHeader(data);
  if (!header) return false;
  width_ = header->width;
  height_ = header->height;

  GifWalker walker(data, *header);
  const size_t blocks = walker.CountGraphicBlocks();
  if (blocks == 0) return false;
  if (blocks == 1) return LoadSingle(data, false);

  while (auto frame = walker.ExtractNextFrame()) {
    if (auto picture = platform_.Decode(frame->gif)) frames_.push_back({frame->record, std::move(picture)});
  }
  if (frames_.empty()) return false;
  return PrepareSurface(width_, height_);
}

bool CPictureEx::PrepareSurface(int32_t width, int32_t height) {
  platform_.ResizeControl(width, height);
  if (!canvas_.Make(platform_, width, height)) return false;
  state_.background = platform_.SystemColourOf(SystemColour::kButtonFace);
  canvas_.FillAll(platform_.SystemColourOf(SystemColour::kMenu));
  prepared_ = true;
  return true;
}

void CPictureEx::SetBackgroundColor(Colour colour) {
  if (!prepared_) return;
  state_.background = colour;
  canvas_.FillAll(colour);
}

bool CPictureEx::Play() {
  if (!prepared_) return false;
  if (frames_.size() >= 2) {
    // One thread at a time: a second one would draw over the first, which no stop would then end.
    if (thread_ || !stopEvent_) return false;
    thread_ = threads_.StartThread([this] { AnimationPlayer(frames_, canvas_, state_, *stopEvent_, platform_).Run(); });
    return false;
  }
  // A GIF of which only one frame could be decoded is a still picture: that frame, at its place.
  const bool drawn = frames_.size() == 1 ? canvas_.Render(*frames_.front().picture, PlaceOf(frames_.front().record))
                                         : single_ && canvas_.Render(*single_, Rect{0, 0, width_, height_});
  if (!drawn) return false;
  platform_.InvalidateControl();
  return true;
}

void CPictureEx::StopAnimation() {
  state_.playing = false;
  state_.stopping = true;
  if (stopEvent_) stopEvent_->Set();
  if (thread_) {
    while (!thread_->WaitForEnd(kStopWaitMs)) {
    }
    thread_.reset();
  }
  if (stopEvent_) stopEvent_->Reset();
  state_.stopping = false;
}

void CPictureEx::Rewind() {
  StopAnimation();
  if (!prepared_) return;
  canvas_.RestoreSaved();  // a frame stopped during its delay may have kept what was under it
  canvas_.FillAll(state_.background);
  state_.currentFrame = 0;
}

void CPictureEx::ReleasePicture() {
  StopAnimation();
  single_.reset();
  frames_.clear();
  canvas_.Release();
  width_ = 0;
  height_ = 0;
  isGif_ = false;
  prepared_ = false;
  state_.currentFrame = 0;
  state_.background = kEmptyBackground;
}

}  // namespace qvx::picture
