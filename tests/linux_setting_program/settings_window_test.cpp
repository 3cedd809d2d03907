// The settings window on Qt's offscreen platform: made from the table at run time (every field the
// form shows has its control on its group's page), errors beside the fields as the user types, and
// Apply, OK and "Restore defaults" as a user meets them, showing what the form decides of them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "platform/profile_storage.h"
#include "support/temp_folder.h"
#include "settings_form.h"
#include "settings_window.h"

namespace qvx {
namespace {

class RecordingWriter final : public SettingsWriter {
 public:
  Result Write(std::span<const SettingChange> changes) override {
    for (const SettingChange& change : changes) {
      written.push_back(std::string(change.row->name) + "=" +
                        (change.row->kind == SettingKind::Text ? change.text : std::to_string(change.number)));
    }
    return {};
  }
  std::vector<std::string> written;
};

class FakeServer final : public ServerNotifier {
 public:
  Status RequestReload() override { return status; }
  Status status = Status::Reloaded;
};

class FakeLogFolder final : public LogFolder {
 public:
  Place Find() override { return place; }
  std::string Show(const std::string& folder) override {
    shown.push_back(folder);
    return {};
  }
  Place place;
  std::vector<std::string> shown;
};

class SettingsWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qvx_setting_window_tests";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
  }
  // Before the exit handlers, where it would meet input devices already gone.
  static void TearDownTestSuite() { delete app; }
  static inline QApplication* app = nullptr;

  void Open(const std::string& stored) {
    test::WriteFile(folder / "QVX_Server.ini", stored);
    form.Load(*MakeSettingsSourceFromFile(SystemProfileStorage(), folder / "QVX_Server.ini"));
    dialog.reset(NewSettingsDialog(form, writer, server, logFolder));
    dialog->show();
  }
  template <typename Widget>
  Widget* Control(const char* name) {
    return dialog->findChild<Widget*>(name);
  }
  QPushButton* Button(const char* text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == text) return button;
    }
    return nullptr;
  }
  QString Error(const char* name) { return dialog->findChild<QLabel*>(QString(name) + ".error")->text(); }
  QString Status() { return dialog->findChild<QLabel*>("status")->text(); }

  test::TempFolder folder;
  BuiltInLanguage english;
  SettingsForm form{english};
  RecordingWriter writer;
  FakeServer server;
  FakeLogFolder logFolder;
  std::unique_ptr<QDialog> dialog;
};

TEST_F(SettingsWindow, EveryFieldTheFormShowsHasItsControlOnItsGroupsPage) {
  Open("[QVX_Server]\nBoardModel=VT-82\nRightClick=0\n");
  const auto* tabs = dialog->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  for (const SettingField& field : form.Fields()) {
    const SettingRow& row = *field.row;
    QWidget* control = Control<QWidget>(row.name);
    if (!field.Visible()) {
      EXPECT_EQ(control, nullptr) << row.name;  // the board's description only when the key holds it
      continue;
    }
    ASSERT_NE(control, nullptr) << row.name;
    switch (row.kind) {
      case SettingKind::Switch: EXPECT_NE(qobject_cast<QCheckBox*>(control), nullptr) << row.name; break;
      case SettingKind::Choice: EXPECT_NE(qobject_cast<QComboBox*>(control), nullptr) << row.name; break;
      case SettingKind::Number:
      case SettingKind::Text: {
        const auto* edit = qobject_cast<QLineEdit*>(control);
        ASSERT_NE(edit, nullptr) << row.name;
        EXPECT_EQ(edit->isReadOnly(), !field.Editable()) << row.name;
        EXPECT_EQ(edit->text().toStdString(), field.value) << row.name;
        break;
      }
    }
    int page = -1;
    for (int i = 0; i < tabs->count(); ++i) {
      if (tabs->widget(i)->isAncestorOf(control)) page = i;
    }
    ASSERT_GE(page, 0) << row.name;
    EXPECT_EQ(tabs->tabText(page).toStdString(), form.Group(row.group).bytes) << row.name;
  }
  EXPECT_FALSE(Control<QCheckBox>("RightClick")->isChecked());
  EXPECT_EQ(Control<QComboBox>("TouchMode")->currentText(), "Clicks and dragging");
}

TEST_F(SettingsWindow, ABadValueIsToldBesideItsFieldAndNothingIsSaved) {
  Open("[QVX_Server]\nRightClick=1\n");
  QLineEdit* device = Control<QLineEdit>("DevicePath");
  QTest::keyClicks(device, QString(300, 'a'));
  EXPECT_EQ(Error("DevicePath"), "At most 199 bytes; this has 300.");
  QLineEdit* hold = Control<QLineEdit>("RightClick_Delayvalue");
  hold->selectAll();
  QTest::keyClicks(hold, "5");
  EXPECT_EQ(Error("RightClick_Delayvalue"), "Enter a number from 200 to 10000.");
  Button("OK")->click();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(Status().toStdString(), form_text::kInvalid.builtIn);
  EXPECT_TRUE(writer.written.empty());
  // Put right, the errors go as the user types.
  hold->selectAll();
  QTest::keyClicks(hold, "abc");
  EXPECT_EQ(Error("RightClick_Delayvalue"), "Enter a whole number.");
  hold->selectAll();
  QTest::keyClicks(hold, "1500");
  device->clear();
  QTest::keyClicks(device, "/dev/board");
  EXPECT_EQ(Error("RightClick_Delayvalue"), "");
  EXPECT_EQ(Error("DevicePath"), "");
}

TEST_F(SettingsWindow, ApplySavesWhatChangedAndSaysSo) {
  Open("[QVX_Server]\nRightClick=1\n");
  Control<QCheckBox>("RightClick")->click();
  Button("Apply")->click();
  EXPECT_EQ(writer.written, std::vector<std::string>{"RightClick=0"});
  EXPECT_EQ(Status().toStdString(), form_text::kSaved.builtIn);
  EXPECT_TRUE(dialog->isVisible());
  Button("OK")->click();  // nothing more to save: it closes
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(SettingsWindow, RestoreDefaultsPutsEveryControlBack) {
  Open("[QVX_Server]\nRightClick=0\nRightClick_Delayvalue=2000\nTouchMode=1\n");
  Control<QLineEdit>("RightClick_Areavalue")->selectAll();
  QTest::keyClicks(Control<QLineEdit>("RightClick_Areavalue"), "x");
  Button("Restore defaults")->click();
  EXPECT_TRUE(Control<QCheckBox>("RightClick")->isChecked());
  EXPECT_EQ(Control<QLineEdit>("RightClick_Delayvalue")->text(), "1000");
  EXPECT_EQ(Control<QLineEdit>("RightClick_Areavalue")->text(), "4");
  EXPECT_EQ(Error("RightClick_Areavalue"), "");
  EXPECT_EQ(Control<QComboBox>("TouchMode")->currentText(), "Clicks and dragging");
  Button("OK")->click();
  EXPECT_EQ(writer.written,
            (std::vector<std::string>{"TouchMode=2", "RightClick=1", "RightClick_Delayvalue=1000"}));
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(SettingsWindow, OkTellsWhenNoServerTookTheValuesThenCloses) {
  Open("[QVX_Server]\nRightClick=1\n");
  server.status = ServerNotifier::Status::NoServer;
  Control<QCheckBox>("RightClick")->click();
  QString told;
  QTimer::singleShot(0, [&told] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      told = box->text();
      box->accept();
    }
  });
  Button("OK")->click();
  EXPECT_EQ(told.toStdString(), form_text::kSavedNoServer.builtIn);
  EXPECT_EQ(writer.written, std::vector<std::string>{"RightClick=0"});
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(SettingsWindow, AValueThatCannotBeUsedBringsUpItsPage) {
  Open("[QVX_Server]\n");
  auto* tabs = dialog->findChild<QTabWidget*>();
  QLineEdit* device = Control<QLineEdit>("DevicePath");
  tabs->setCurrentIndex(tabs->count() - 1);
  QTest::keyClicks(device, QString(300, 'a'));
  tabs->setCurrentIndex(0);
  Button("Apply")->click();
  EXPECT_EQ(Status().toStdString(), form_text::kInvalid.builtIn);
  EXPECT_TRUE(tabs->currentWidget()->isAncestorOf(device));
}

TEST_F(SettingsWindow, TheLogPageOpensTheLogFolderOrSaysWhereTheLogGoes) {
  Open("[QVX_Server]\n");
  auto* tabs = dialog->findChild<QTabWidget*>();
  auto* open = Control<QPushButton>("OpenLogFolder");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->text().toStdString(), form_text::kOpenLogFolder.builtIn);
  EXPECT_TRUE(tabs->widget(tabs->count() - 1)->isAncestorOf(open));  // the Advanced page, with the switch
  EXPECT_TRUE(tabs->widget(tabs->count() - 1)->isAncestorOf(Control<QCheckBox>("DebugLog")));

  open->click();
  EXPECT_EQ(Status().toStdString(), form_text::kLogToStandardError.builtIn);
  EXPECT_TRUE(logFolder.shown.empty());

  logFolder.place.folder = "/srv/logs";
  open->click();
  EXPECT_EQ(Status().toStdString(), "The log folder is open: /srv/logs");
  EXPECT_EQ(logFolder.shown, std::vector<std::string>{"/srv/logs"});
  EXPECT_TRUE(dialog->isVisible());
}

}  // namespace
}  // namespace qvx
