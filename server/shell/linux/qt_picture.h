// The picture control's platform on Qt: GIF 137 from the program's Qt resources, pictures decoded
// by QImage (which also decodes each one-frame GIF the control cuts), and a QImage as the drawing
// surface that the animation thread draws into and the indicator's paint copies out.
#pragma once

#include <QImage>

#include <functional>

#include "platform/picture_port.h"

namespace qvx {

class QtSurface final : public picture::Surface {
 public:
  QtSurface(int32_t width, int32_t height);
  void Fill(const picture::Rect& area, picture::Colour colour) override;
  bool Render(const picture::Picture& picture, const picture::Rect& place, const picture::Rect& clip) override;
  std::unique_ptr<picture::SavedArea> Save(const picture::Rect& area) override;
  void Restore(const picture::SavedArea& saved, const picture::Rect& area) override;
  const QImage& image() const { return image_; }

 private:
  QImage image_;
};

class QtPicturePlatform final : public picture::PicturePlatform {
 public:
  // `invalidate` asks for a repaint of the indicator; it is called from the animation thread too.
  explicit QtPicturePlatform(std::function<void()> invalidate) : invalidate_(std::move(invalidate)) {}
  std::optional<std::vector<uint8_t>> ReadResource(const picture::ResourceName& name, const std::string& type) override;
  std::unique_ptr<picture::Picture> Decode(std::span<const uint8_t> data) override;
  std::unique_ptr<picture::Surface> MakeSurface(int32_t width, int32_t height) override;
  picture::Colour SystemColourOf(picture::SystemColour which) override;
  void ResizeControl(int32_t, int32_t) override {}  // the indicator keeps its 64 x 64
  void InvalidateControl() override { invalidate_(); }

 private:
  std::function<void()> invalidate_;
};

// 0x00BBGGRR as a Qt colour.
QColor ToQColor(picture::Colour colour);

}  // namespace qvx
