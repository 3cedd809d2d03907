// The desktop shell's widgets on Qt's offscreen platform (no display needed): the menu model
// rendered with its marks, grey items and submenus; the hold indicator's shape without its
// magenta; the calibration display drawn through the core's screen; language texts in Qt strings.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QImage>
#include <QMenu>
#include <QRegion>

#include <vector>

#include "calibration/calibration_data.h"
#include "calibration/calibration_procedure.h"
#include "common/run_state.h"
#include "settings/language_text.h"
#include "shell/linux/qt_widgets.h"

namespace qvx {
namespace {

class QtWidgets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qvx_qt_widgets_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
  }
};

QList<QAction*> ActionsOf(QMenu& menu) { return menu.actions(); }

TEST_F(QtWidgets, TheMenuModelIsRenderedWithItsMarksGreyItemsAndSubmenus) {
  Menu language{MenuItem::Command(32775, "\xE9\xBB\x98\xE8\xAE\xA4"), MenuItem::Separator(),
                MenuItem::Command(32776, UiText("Deutsch", 1252))};
  language[0].checked = true;
  language[0].radio = true;
  language[2].radio = false;
  Menu items{MenuItem::Popup(UiText("Sprache", 1252), language), MenuItem::Separator(),
             MenuItem::Command(32772, UiText("Automatisch starten", 1252)),
             MenuItem::Command(32773, UiText("Kalibrieren", 1252)), MenuItem::Command(32771, UiText("\xDC" "ber...", 1252))};
  items[2].checked = true;
  items[3].greyed = true;

  QMenu menu;
  std::vector<uint32_t> chosen;
  FillMenu(menu, items, [&](uint32_t id) { chosen.push_back(id); });
  const QList<QAction*> top = ActionsOf(menu);
  ASSERT_EQ(top.size(), 5);
  ASSERT_NE(top[0]->menu(), nullptr);
  EXPECT_EQ(top[0]->text(), "Sprache");
  EXPECT_TRUE(top[1]->isSeparator());
  EXPECT_TRUE(top[2]->isCheckable() && top[2]->isChecked());
  EXPECT_EQ(top[2]->actionGroup(), nullptr);  // a plain check, not a radio mark
  EXPECT_FALSE(top[3]->isEnabled());
  EXPECT_FALSE(top[3]->isCheckable());
  EXPECT_EQ(top[4]->text(), QString::fromUtf8("\xC3\x9C" "ber..."));

  const QList<QAction*> sub = top[0]->menu()->actions();
  ASSERT_EQ(sub.size(), 3);
  EXPECT_EQ(sub[0]->text(), QString::fromUtf8("\xE9\xBB\x98\xE8\xAE\xA4"));
  EXPECT_TRUE(sub[0]->isChecked());
  ASSERT_NE(sub[0]->actionGroup(), nullptr);  // drawn as a radio mark
  EXPECT_FALSE(sub[2]->isCheckable());

  // Choosing never changes a mark by itself: the core sets the marks the next time it opens.
  sub[2]->trigger();
  top[2]->trigger();
  EXPECT_EQ(chosen, (std::vector<uint32_t>{32776, 32772}));
  EXPECT_TRUE(sub[0]->isChecked());
}

TEST_F(QtWidgets, TheHoldIndicatorsShapeLeavesOutItsMagenta) {
  QImage frame(64, 64, QImage::Format_RGB32);
  frame.fill(QColor(255, 0, 255));
  for (int y = 10; y < 20; ++y) {
    for (int x = 30; x < 40; ++x) frame.setPixelColor(x, y, QColor(72, 88, 140));
  }
  HoldIndicatorWindow indicator;
  indicator.SetFrame(frame);
  const QRegion shape = indicator.mask();
  EXPECT_TRUE(shape.contains(QPoint(35, 15)));
  EXPECT_FALSE(shape.contains(QPoint(5, 5)));
  EXPECT_FALSE(shape.contains(QPoint(32, 40)));
  EXPECT_EQ(shape.boundingRect(), QRect(30, 10, 10, 10));
  EXPECT_TRUE(indicator.windowFlags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(indicator.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(indicator.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(indicator.size(), QSize(64, 64));
}

class BuiltInTexts final : public LanguageText {
 public:
  UiText GetLangText(const char*, const char* defaultText) const override { return defaultText; }
};

TEST_F(QtWidgets, TheCalibrationDisplayDrawsEachTargetWhiteOnBlack) {
  CalibrationScreen screen;
  BuiltInTexts texts;
  int keys = 0;
  RunStateValue state = RunStateValue::CollectTarget1;
  CalibrationWindow window([&](CalibrationCanvas& canvas) { screen.Paint(state, 400, 300, texts, canvas); },
                           [&](KeyTransition, DialogKey) { ++keys; });
  window.setGeometry(0, 0, 400, 300);
  for (int target = 0; target < 4; ++target) {
    SCOPED_TRACE(target);
    state = run_state::CollectTarget(target);
    const QImage image = window.grab().toImage();
    int white = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) white += image.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
    }
    EXPECT_GT(white, 150);
    EXPECT_EQ(image.pixelColor(5, 150), QColor(Qt::black));
  }
}

TEST_F(QtWidgets, LanguageTextsBecomeQtStringsFromTheirCodePage) {
  EXPECT_EQ(ToQString(UiText("Einstellungen \xE4\xF6\xFC\xDF", 1252)), QString::fromUtf8("Einstellungen \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"));
  EXPECT_EQ(ToQString(UiText("\xD0\xA3\xD7\xBC", 936)), QString::fromUtf8("\xE6\xA0\xA1\xE5\x87\x86"));
  EXPECT_EQ(ToQString(UiText("Setting be changed,Recalibrate!")), "Setting be changed,Recalibrate!");
}

}  // namespace
}  // namespace qvx
