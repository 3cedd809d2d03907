#include "settings_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "platform/linux/text_decoding.h"
#include "settings_form.h"

namespace qvx {
namespace {

QString ToQ(const UiText& text) { return QString::fromStdString(DecodeUiText(text)); }

// One field's widgets.
struct FieldLine {
  const SettingRow* row = nullptr;
  QCheckBox* check = nullptr;
  QComboBox* choice = nullptr;
  QLineEdit* edit = nullptr;
  QLabel* error = nullptr;
};

class SettingsDialog final : public QDialog {
 public:
  SettingsDialog(SettingsForm& form, SettingsWriter& writer, ServerNotifier& notifier, LogFolder& logFolder)
      : form_(form), writer_(writer), notifier_(notifier), logFolder_(logFolder) {
    setWindowTitle(ToQ(form_.WindowTitle()));
    // A value that is only shown must not look like one to type into.
    setStyleSheet("QLineEdit[readOnly=\"true\"] { background: palette(window); }");
    auto* tabs = new QTabWidget(this);
    tabs_ = tabs;
    QSize largest;
    for (const SettingGroup group : pages_) {
      QWidget* page = MakePage(group);
      largest = largest.expandedTo(page->sizeHint());
      auto* scroll = new QScrollArea;
      scroll->setWidget(page);
      scroll->setWidgetResizable(true);
      scroll->setFrameShape(QFrame::NoFrame);
      scroll->setFocusPolicy(Qt::NoFocus);
      tabs->addTab(scroll, ToQ(form_.Group(group)));
    }
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setObjectName("status");

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(ToQ(form_.Text(form_text::kOk)), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(ToQ(form_.Text(form_text::kCancel)), QDialogButtonBox::RejectRole);
    QPushButton* apply = buttons->addButton(ToQ(form_.Text(form_text::kApply)), QDialogButtonBox::ApplyRole);
    QPushButton* restore =
        buttons->addButton(ToQ(form_.Text(form_text::kRestoreDefaults)), QDialogButtonBox::ResetRole);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { Press(ApplyButton::Ok); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] { Press(ApplyButton::Apply); });
    connect(restore, &QPushButton::clicked, this, [this] {
      form_.RestoreDefaults();
      ShowValues();
      status_->clear();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    ShowValues();

    // Every page shown whole where the screen has room; the pages scroll where it has not.
    const QSize chrome(40, 140);
    QSize wanted = (largest + chrome).expandedTo(QSize(560, 0)).expandedTo(buttons->sizeHint() + QSize(40, 0));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      wanted = wanted.boundedTo(screen->availableGeometry().size() - QSize(20, 40));
    }
    resize(wanted);
    tabs->tabBar()->setFocus();
  }

 private:
  QWidget* MakePage(SettingGroup group) {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setColumnStretch(3, 1);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    int line = 0;
    for (const SettingField& field : form_.Fields()) {
      const SettingRow& row = *field.row;
      if (row.group != group || !field.Visible()) continue;
      FieldLine widgets;
      widgets.row = &row;
      const QString label = ToQ(form_.Label(row));
      const QString help = ToQ(form_.HelpLine(field));
      QWidget* control = MakeControl(field, widgets);
      control->setToolTip(help);
      control->setAccessibleName(label);
      control->setObjectName(QString::fromUtf8(row.name));
      auto* name = new QLabel(label);
      name->setBuddy(control);
      name->setToolTip(help);
      auto* unit = new QLabel(ToQ(form_.Unit(row)));
      widgets.error = new QLabel;
      widgets.error->setObjectName(QString::fromUtf8(row.name) + ".error");
      widgets.error->setWordWrap(true);
      widgets.error->setStyleSheet("color: #b00000");
      widgets.error->setMinimumWidth(180);
      auto* explanation = new QLabel(help);
      explanation->setWordWrap(true);
      QFont small = explanation->font();
      small.setPointSizeF(small.pointSizeF() * 0.9);
      explanation->setFont(small);
      explanation->setStyleSheet("color: #505050");
      explanation->setContentsMargins(0, 0, 0, 8);
      grid->addWidget(name, line, 0);
      grid->addWidget(control, line, 1);
      grid->addWidget(unit, line, 2);
      grid->addWidget(widgets.error, line, 3);
      grid->addWidget(explanation, line + 1, 0, 1, 4);
      line += 2;
      lines_.push_back(widgets);
    }
    if (form_.LogFolderPage() == group) {
      auto* open = new QPushButton(ToQ(form_.Text(form_text::kOpenLogFolder)));
      open->setObjectName("OpenLogFolder");
      open->setAutoDefault(false);  // Return stays OK's, wherever the focus is
      connect(open, &QPushButton::clicked, this, [this] { ShowOutcome(form_.OpenLogFolder(logFolder_)); });
      grid->addWidget(open, line, 0, Qt::AlignLeft);
      ++line;
    }
    grid->setRowStretch(line, 1);
    return page;
  }

  QWidget* MakeControl(const SettingField& field, FieldLine& widgets) {
    const SettingRow& row = *field.row;
    const char* name = row.name;
    switch (row.kind) {
      case SettingKind::Switch:
        widgets.check = new QCheckBox;
        widgets.check->setEnabled(field.Editable());
        connect(widgets.check, &QCheckBox::toggled, this, [this, name](bool on) { Changed(name, on ? "1" : "0"); });
        return widgets.check;
      case SettingKind::Choice:
        widgets.choice = new QComboBox;
        for (const ChoiceItem& choice : form_.Choices(field)) widgets.choice->addItem(ToQ(choice.name), choice.value);
        widgets.choice->setEnabled(field.Editable());
        connect(widgets.choice, &QComboBox::activated, this, [this, name, box = widgets.choice](int index) {
          Changed(name, box->itemData(index).toString().toStdString());
        });
        return widgets.choice;
      case SettingKind::Number:
      case SettingKind::Text:
        break;
    }
    widgets.edit = new QLineEdit;
    widgets.edit->setReadOnly(!field.Editable());
    if (row.kind == SettingKind::Number) {
      widgets.edit->setMinimumWidth(90);
    } else {
      widgets.edit->setMinimumWidth(220);
    }
    connect(widgets.edit, &QLineEdit::textEdited, this,
            [this, name](const QString& text) { Changed(name, text.toStdString()); });
    // The value as it will be saved, once the user leaves the field.
    connect(widgets.edit, &QLineEdit::editingFinished, this, [this, name, edit = widgets.edit] {
      const SettingField* now = form_.Find(name);
      if (now != nullptr && now->error.bytes.empty()) {
        const QString value = QString::fromStdString(now->value);
        if (edit->text() != value) edit->setText(value);
      }
      ShowErrors();
    });
    return widgets.edit;
  }

  void Changed(const char* name, std::string value) {
    form_.SetValue(name, std::move(value));
    status_->clear();
    ShowErrors();
  }

  // Every control from the form's values, as after loading or restoring the defaults.
  void ShowValues() {
    for (const FieldLine& line : lines_) {
      const SettingField* field = form_.Find(line.row->name);
      if (line.check != nullptr) {
        const QSignalBlocker blocker(line.check);
        line.check->setChecked(field->value != "0");
      } else if (line.choice != nullptr) {
        const QSignalBlocker blocker(line.choice);
        line.choice->setCurrentIndex(line.choice->findData(QString::fromStdString(field->value).toInt()));
      } else if (line.edit != nullptr) {
        line.edit->setText(QString::fromStdString(field->value));
      }
    }
    ShowErrors();
  }

  void ShowErrors() {
    for (const FieldLine& line : lines_) {
      const SettingField* field = form_.Find(line.row->name);
      line.error->setText(ToQ(field->error));
    }
  }

  void Press(ApplyButton button) { ShowOutcome(form_.Press(button, writer_, notifier_)); }

  void ShowOutcome(const ApplyOutcome& outcome) {
    ShowErrors();
    status_->setStyleSheet(outcome.problem ? "color: #b00000" : "");
    status_->setText(ToQ(outcome.status));
    if (outcome.page) {
      const auto page = std::find(pages_.begin(), pages_.end(), *outcome.page);
      if (page != pages_.end()) tabs_->setCurrentIndex(static_cast<int>(page - pages_.begin()));
    }
    if (!outcome.notice.bytes.empty()) QMessageBox::information(this, windowTitle(), ToQ(outcome.notice));
    if (outcome.close) accept();
  }

  SettingsForm& form_;
  SettingsWriter& writer_;
  ServerNotifier& notifier_;
  LogFolder& logFolder_;
  const std::vector<SettingGroup> pages_ = form_.Pages();  // the tabs' groups, in tab order
  QTabWidget* tabs_ = nullptr;
  QLabel* status_ = nullptr;
  std::vector<FieldLine> lines_;
};

}  // namespace

QDialog* NewSettingsDialog(SettingsForm& form, SettingsWriter& writer, ServerNotifier& notifier, LogFolder& logFolder) {
  return new SettingsDialog(form, writer, notifier, logFolder);
}

int RunSettingsWindow(int& argc, char** argv, SettingsWindowParts parts) {
  QApplication application(argc, argv);
  SettingsForm form(parts.texts);
  form.Load(parts.source);
  SettingsDialog dialog(form, parts.writer, parts.notifier, parts.logFolder);
  // Started hidden by the server's Setting command, the window is still meant to be seen at once.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
  }
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  dialog.exec();
  return 0;
}

}  // namespace qvx
