// The settings window on Qt 6 Widgets: a page for each group of the settings table, a line for each
// field the form shows, made from the table at run time.
#pragma once

#include "settings/language_text.h"
#include "platform/settings_source.h"
#include "settings_writer.h"
#include "log_folder.h"

class QDialog;

namespace qvx {

class SettingsForm;

// The window over a loaded form. Each field's control is named after its row ("RightClick"), its
// error line "RightClick.error"; the status line, which shows what Apply or OK did, is "status"; the
// log page's button is "OpenLogFolder".
QDialog* NewSettingsDialog(SettingsForm& form, SettingsWriter& writer, ServerNotifier& notifier, LogFolder& logFolder);

struct SettingsWindowParts {
  SettingsSource& source;
  SettingsWriter& writer;
  ServerNotifier& notifier;
  LogFolder& logFolder;
  const LanguageText& texts;
};

// Shows the window until it is closed; the program's exit status.
int RunSettingsWindow(int& argc, char** argv, SettingsWindowParts parts);

}  // namespace qvx
