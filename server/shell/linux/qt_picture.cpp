#include "shell/linux/qt_picture.h"

#include <QFile>
#include <QPainter>

#include "common/resource_ids.h"

namespace qvx {
namespace {

class QtPicture final : public picture::Picture {
 public:
  explicit QtPicture(QImage image) : image_(std::move(image)) {}
  picture::PixelSize Size() const override { return {image_.width(), image_.height()}; }
  const QImage& image() const { return image_; }

 private:
  QImage image_;
};

class QtSaved final : public picture::SavedArea {
 public:
  explicit QtSaved(QImage pixels) : pixels_(std::move(pixels)) {}
  const QImage& pixels() const { return pixels_; }

 private:
  QImage pixels_;
};

QRect ToQRect(const picture::Rect& r) { return QRect(r.left, r.top, r.width, r.height); }

}  // namespace

QColor ToQColor(picture::Colour colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

QtSurface::QtSurface(int32_t width, int32_t height) : image_(width, height, QImage::Format_ARGB32) {
  image_.fill(Qt::black);
}

void QtSurface::Fill(const picture::Rect& area, picture::Colour colour) {
  QPainter painter(&image_);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(ToQRect(area), ToQColor(colour));
}

bool QtSurface::Render(const picture::Picture& picture, const picture::Rect& place, const picture::Rect& clip) {
  const auto* qtPicture = dynamic_cast<const QtPicture*>(&picture);
  if (qtPicture == nullptr) return false;
  QPainter painter(&image_);
  painter.setClipRect(ToQRect(clip));
  // A frame's transparent pixels keep what is under them, as the GIF's disposal expects.
  painter.drawImage(ToQRect(place), qtPicture->image());
  return true;
}

std::unique_ptr<picture::SavedArea> QtSurface::Save(const picture::Rect& area) {
  return std::make_unique<QtSaved>(image_.copy(ToQRect(area)));
}

void QtSurface::Restore(const picture::SavedArea& saved, const picture::Rect& area) {
  const auto* qtSaved = dynamic_cast<const QtSaved*>(&saved);
  if (qtSaved == nullptr) return;
  QPainter painter(&image_);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(area.left, area.top), qtSaved->pixels());
}

std::optional<std::vector<uint8_t>> QtPicturePlatform::ReadResource(const picture::ResourceName& name,
                                                                     const std::string& type) {
  if (name.id() != resources::kHoldIndicatorGif || type != resources::kGifResourceType) {
    return std::nullopt;
  }
  QFile file(":/qvx/hold_indicator.gif");
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::unique_ptr<picture::Picture> QtPicturePlatform::Decode(std::span<const uint8_t> data) {
  QImage image;
  if (!image.loadFromData(data.data(), static_cast<int>(data.size()))) return nullptr;
  return std::make_unique<QtPicture>(image.convertToFormat(QImage::Format_ARGB32));
}

std::unique_ptr<picture::Surface> QtPicturePlatform::MakeSurface(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return nullptr;
  return std::make_unique<QtSurface>(width, height);
}

picture::Colour QtPicturePlatform::SystemColourOf(picture::SystemColour) { return 0xF0F0F0; }

}  // namespace qvx
