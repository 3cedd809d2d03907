#include "shell/linux/qt_widgets.h"

#include <QActionGroup>
#include <QBitmap>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "common/dialog_protocol.h"
#include "platform/linux/text_decoding.h"
#include "common/resource_ids.h"
#include "shell/linux/qt_picture.h"

namespace qvx {
namespace {

class PainterCanvas final : public CalibrationCanvas {
 public:
  explicit PainterCanvas(QPainter& painter) : painter_(painter) {
    painter_.setPen(QPen(Qt::white, 2, Qt::SolidLine));
    painter_.setBackgroundMode(Qt::OpaqueMode);
    painter_.setBackground(Qt::black);
  }
  void FillBlack(int32_t width, int32_t height) override { painter_.fillRect(0, 0, width, height, Qt::black); }
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override { painter_.drawLine(x1, y1, x2, y2); }
  void Circle(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
    painter_.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
  }
  void Text(int32_t centreX, int32_t top, int32_t fontHeight, int32_t maxWidth, const UiText& text) override {
    const QString line = ToQString(text);
    QFont font = painter_.font();
    font.setPixelSize(std::max(fontHeight, 1));
    QFontMetrics metrics(font);
    // A line too wide for the monitor is made smaller until it fits, so all of it stays on screen.
    while (metrics.horizontalAdvance(line) > maxWidth && font.pixelSize() > 1) {
      font.setPixelSize(std::max(1, font.pixelSize() * 9 / 10));
      metrics = QFontMetrics(font);
    }
    painter_.setFont(font);
    painter_.drawText(QPoint(centreX - metrics.horizontalAdvance(line) / 2, top + metrics.ascent()), line);
  }

 private:
  QPainter& painter_;
};

constexpr Qt::WindowFlags kOverlayFlags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                          Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                                          Qt::WindowTransparentForInput | Qt::Tool;

// Pixels of `image` that are not transparent form the window's shape.
QBitmap ShapeOf(const QImage& image) { return QBitmap::fromImage(image.createAlphaMask()); }

}  // namespace

QString ToQString(const UiText& text) { return QString::fromStdString(DecodeUiText(text)); }

Monitor DeviceRectOf(const QScreen& screen) {
  const QRect g = screen.geometry();
  const qreal ratio = screen.devicePixelRatio();
  return Monitor{g.x(), g.y(), static_cast<int32_t>(std::lround(g.width() * ratio)),
                 static_cast<int32_t>(std::lround(g.height() * ratio))};
}

std::vector<Monitor> DeviceMonitors() {
  std::vector<Monitor> monitors;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary != nullptr) monitors.push_back(DeviceRectOf(*primary));
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) monitors.push_back(DeviceRectOf(*screen));
  }
  return monitors;
}

namespace {

// The screen whose device rectangle holds the point, else the primary.
const QScreen* ScreenAtDevicePoint(int32_t x, int32_t y) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    const Monitor m = DeviceRectOf(*screen);
    if (x >= m.x && y >= m.y && x < m.x + m.width && y < m.y + m.height) return screen;
  }
  return QGuiApplication::primaryScreen();
}

}  // namespace

QPoint LogicalPoint(int32_t x, int32_t y) {
  const QScreen* screen = ScreenAtDevicePoint(x, y);
  if (screen == nullptr) return QPoint(x, y);
  const QPoint origin = screen->geometry().topLeft();
  const qreal ratio = screen->devicePixelRatio();
  return QPoint(origin.x() + static_cast<int>(std::floor((x - origin.x()) / ratio)),
                origin.y() + static_cast<int>(std::floor((y - origin.y()) / ratio)));
}

QRect LogicalRect(const Monitor& device) {
  const QScreen* screen = ScreenAtDevicePoint(device.x, device.y);
  const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
  return QRect(LogicalPoint(device.x, device.y),
               QSize(static_cast<int>(std::ceil(device.width / ratio)), static_cast<int>(std::ceil(device.height / ratio))));
}

void FillMenu(QMenu& menu, const Menu& items, const std::function<void(uint32_t)>& chosen, MenuDrawer drawer) {
  const auto label = [drawer](const UiText& text) {
    QString shown = ToQString(text);
    if (drawer == MenuDrawer::TrayHost) shown.replace(QLatin1Char('_'), QLatin1String("__"));
    return shown;
  };
  QActionGroup* radios = nullptr;
  for (const MenuItem& item : items) {
    switch (item.kind) {
      case MenuItem::Kind::Separator:
        menu.addSeparator();
        radios = nullptr;
        break;
      case MenuItem::Kind::Popup: {
        QMenu* sub = menu.addMenu(label(item.text));
        FillMenu(*sub, item.submenu, chosen, drawer);
        sub->setEnabled(!item.greyed);
        radios = nullptr;
        break;
      }
      case MenuItem::Kind::Command: {
        QAction* action = menu.addAction(label(item.text));
        action->setEnabled(!item.greyed);
        if (item.checked || item.radio) {
          action->setCheckable(true);
          action->setChecked(item.checked);
        }
        if (item.radio) {
          // A group makes the style draw a radio mark; the core keeps which item holds it.
          if (radios == nullptr) {
            radios = new QActionGroup(&menu);
            radios->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
          }
          radios->addAction(action);
        }
        const uint32_t id = item.id;
        QObject::connect(action, &QAction::triggered, &menu, [chosen, id] { chosen(id); });
        break;
      }
    }
  }
}

HoldIndicatorWindow::HoldIndicatorWindow() : QWidget(nullptr, kOverlayFlags) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(resources::kHoldIndicatorSize, resources::kHoldIndicatorSize);
  setWindowTitle(dialog_protocol::kWindowTitle);
}

QImage KeyedFrame(const QImage& frame, uint32_t colourKey) {
  QImage image = frame.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = ToQColor(colourKey).rgb();
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
    }
  }
  if (QRegion(ShapeOf(image)).isEmpty()) return QImage();
  return image;
}

bool HoldIndicatorWindow::SetFrame(const QImage& frame) {
  QImage image = KeyedFrame(frame, kColourKey);
  if (image.isNull()) return false;
  frame_ = image;
  // The shape is in the window's own units, which are device pixels only at a scale of 1.
  setMask(ShapeOf(frame_.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
  update();
  return true;
}

void HoldIndicatorWindow::PlaceAt(int32_t x, int32_t y) {
  const QScreen* screen = ScreenAtDevicePoint(x, y);
  const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
  const int side = static_cast<int>(std::ceil(resources::kHoldIndicatorSize / ratio));
  if (size() != QSize(side, side)) {
    setFixedSize(side, side);
    if (!frame_.isNull()) setMask(ShapeOf(frame_.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
  }
  move(LogicalPoint(x, y));
}

void HoldIndicatorWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(rect(), frame_);
}

CalibrationWindow::CalibrationWindow(std::function<void(CalibrationCanvas&)> paint,
                                     std::function<void(KeyTransition, DialogKey)> key)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      paint_(std::move(paint)),
      key_(std::move(key)) {
  setWindowTitle(dialog_protocol::kWindowTitle);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::BlankCursor);
}

void CalibrationWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The core draws in device pixels: the targets keep their size and place at any scale.
  const qreal ratio = devicePixelRatioF();
  painter.scale(1.0 / ratio, 1.0 / ratio);
  PainterCanvas canvas(painter);
  paint_(canvas);
}

namespace {

DialogKey DialogKeyOf(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Space: return DialogKey::Space;
    case Qt::Key_Return:
    case Qt::Key_Enter: return DialogKey::Return;
    case Qt::Key_Escape: return DialogKey::Escape;
    default: return DialogKey::Other;
  }
}

}  // namespace

void CalibrationWindow::keyPressEvent(QKeyEvent* event) { key_(KeyTransition::Down, DialogKeyOf(*event)); }
void CalibrationWindow::keyReleaseEvent(QKeyEvent* event) { key_(KeyTransition::Up, DialogKeyOf(*event)); }

NoticeWindow::NoticeWindow() : QWidget(nullptr, kOverlayFlags) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setWindowTitle(dialog_protocol::kWindowTitle);
}

void NoticeWindow::ShowText(const QString& text, const Monitor& monitor) {
  text_ = text;
  setGeometry(LogicalRect(PlaceOn(monitor)));
  setMask(ShapeOf(Render(text_, size())));
  show();
  update();
}

Monitor NoticeWindow::PlaceOn(const Monitor& monitor) {
  return Monitor{monitor.x, monitor.y + monitor.height - kHeight, monitor.width, kHeight};
}

QImage NoticeWindow::Render(const QString& text, QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setPen(Qt::red);
  const QFontMetrics metrics(painter.font());
  painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextSingleLine,
                   metrics.elidedText(text, Qt::ElideRight, size.width()));
  return image;
}

void NoticeWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, Render(text_, size()));
}

AboutBox::AboutBox(const AboutBoxTexts& texts, const Menu& builtInMenu) : builtInMenu_(builtInMenu) {
  setWindowTitle("About Server");
  auto* layout = new QGridLayout(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(QPixmap(":/qvx/app.ico").scaled(32, 32));
  auto* info = new QLabel(ToQString(texts.info), this);
  auto* version = new QLabel(QString::fromStdString(texts.version), this);
  info->setAlignment(Qt::AlignCenter);
  version->setAlignment(Qt::AlignCenter);
  // The template's own "确定" unless the language names the button.
  auto* ok = new QPushButton(texts.okButton.bytes.empty() ? QString::fromUtf8("\xE7\xA1\xAE\xE5\xAE\x9A")
                                                          : ToQString(texts.okButton),
                             this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(icon, 0, 0, 2, 1);
  layout->addWidget(info, 0, 1);
  layout->addWidget(ok, 0, 2);
  layout->addWidget(version, 1, 1, 1, 2);
}

void AboutBox::contextMenuEvent(QContextMenuEvent* event) {
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                        ? mapToGlobal(QPoint(kKeyboardMenuInset, kKeyboardMenuInset))
                        : event->globalPos();
  QMenu menu(this);
  FillMenu(menu, builtInMenu_, [](uint32_t) {});  // a choice here does nothing
  menu.exec(at);
}

}  // namespace qvx
