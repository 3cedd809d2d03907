// The windows of the Linux desktop shell: the hold indicator (64 x 64 at the cursor, frameless,
// topmost, never focused, transparent to input, its magenta cut away by a window shape so that it
// needs no compositor), the full-screen calibration display with its key cancel, the screen notice
// and the about box. They only draw; what they show and when is the core's.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/shell_port.h"
#include "common/monitors.h"
#include "calibration/calibration_procedure.h"
#include "common/menu_model.h"
#include "common/ui_text.h"

class QMenu;
class QScreen;

namespace qvx {

QString ToQString(const UiText& text);

// The core counts in device pixels, Qt in device-independent ones. A screen keeps its top-left
// corner in both (Qt scales what lies inside a screen about its corner), so a device point is
// mapped through the screen that holds it.
Monitor DeviceRectOf(const QScreen& screen);
// Every screen in device pixels, the primary first.
std::vector<Monitor> DeviceMonitors();
QPoint LogicalPoint(int32_t x, int32_t y);
QRect LogicalRect(const Monitor& device);

// Who draws the menu: Qt, or a tray host from the exported menu, whose labels take an underscore
// as the mark of the access key (so "Right_Click" must go as "Right__Click").
enum class MenuDrawer { Qt, TrayHost };

// Renders the menu model: checks, radio marks, grey items and submenus; a choice calls `chosen`.
void FillMenu(QMenu& menu, const Menu& items, const std::function<void(uint32_t)>& chosen,
              MenuDrawer drawer = MenuDrawer::Qt);

// The picture control's frame with its colour key (0x00BBGGRR) made transparent; null when nothing
// of it would show.
QImage KeyedFrame(const QImage& frame, uint32_t colourKey);

class HoldIndicatorWindow final : public QWidget {
 public:
  static constexpr uint32_t kColourKey = 0xFF00FF;  // 0x00BBGGRR: magenta, the dialog's colour key

  HoldIndicatorWindow();
  // The frame the picture control shows now; magenta pixels become transparent and out of the shape.
  // False when nothing of it would show: an empty shape counts as none, and the whole square would.
  bool SetFrame(const QImage& frame);
  // Its top-left at the device point, 64 device pixels square at the scale of the screen there.
  void PlaceAt(int32_t x, int32_t y);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage frame_;
};

// Paints through the core, which draws on the canvas; a key pressed or released is passed on.
class CalibrationWindow final : public QWidget {
 public:
  CalibrationWindow(std::function<void(CalibrationCanvas&)> paint, std::function<void(KeyTransition, DialogKey)> key);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  std::function<void(CalibrationCanvas&)> paint_;
  std::function<void(KeyTransition, DialogKey)> key_;
};

class NoticeWindow final : public QWidget {
 public:
  static constexpr int kHeight = kScreenNoticeHeight;
  NoticeWindow();
  // Along the bottom of `monitor` (device pixels).
  void ShowText(const QString& text, const Monitor& monitor);
  // Where on `monitor` the notice stands (device pixels).
  static Monitor PlaceOn(const Monitor& monitor);
  // The text in red on transparency, as the window shows it.
  static QImage Render(const QString& text, QSize size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

class AboutBox final : public QDialog {
 public:
  AboutBox(const AboutBoxTexts& texts, const Menu& builtInMenu);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  Menu builtInMenu_;
};

}  // namespace qvx
