// The settings window: the form's fields on one page per group, each a line of its label, its control
// (a check box for a switch, a drop-down for a choice, an edit for a number or a text, read-only when
// the field cannot be edited), its unit and its error, with its explanation and default under it.
// The lines are made at run time from the form, so a new row of the settings table shows without a
// change here. It shows what the form decides: the status line above the buttons after Apply or OK,
// the page of a value that cannot be used, the message box before OK closes when the server was not
// told, and what "Open log folder" did, on the log switch's page.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "setting_dialog_ids.h"
#include "settings_form.h"

namespace qvx::win32 {

class SettingDialog {
 public:
  SettingDialog(HINSTANCE instance, SettingsForm& form, SettingsWriter& writer, ServerNotifier& notifier,
                LogFolder& logFolder);
  SettingDialog(const SettingDialog&) = delete;
  SettingDialog& operator=(const SettingDialog&) = delete;

  // Shows the window and runs it until it closes; the process's exit status.
  int Run();

 private:
  struct Line {
    size_t field = 0;  // index in the form's fields, which is the row's index in the table
    SettingGroup group = SettingGroup::Touch;
    HWND label = nullptr, control = nullptr, unit = nullptr, error = nullptr, help = nullptr;
  };

  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

  void Build();
  void Layout();
  void ShowPage(int page);
  void SelectPage(int page);
  // The controls from the form's values, and every error beside its field.
  void ShowValues();
  void ShowErrors();
  void OnControl(const Line& line, int code);
  // Applies and shows what follows; true when the window closes.
  bool Press(ApplyButton button);
  bool ShowOutcome(const ApplyOutcome& outcome);
  void ShowStatus(const UiText& text, bool problem);
  void BringToFront();
  const Line* LineOf(int controlId) const;

  HINSTANCE instance_;
  SettingsForm& form_;
  SettingsWriter& writer_;
  ServerNotifier& notifier_;
  LogFolder& logFolder_;
  HWND window_ = nullptr;
  HWND pages_ = nullptr;
  HFONT font_ = nullptr;
  COLORREF pageColour_ = 0;
  HBRUSH pageBrush_ = nullptr;
  UINT activateMessage_ = 0;
  std::vector<SettingGroup> groups_;  // the pages' groups, in page order
  std::vector<Line> lines_;
  bool showingValues_ = false;  // the controls' notifications come from ShowValues, not the user
  bool statusProblem_ = false;  // the status line tells of a problem: drawn in the error colour
};

}  // namespace qvx::win32
