// Drives QVX_Server_Setting.exe's window from outside, as a person would, through its controls: the
// end-to-end test's hands and eyes. A setting's controls are found by the row's name (their ids
// follow the table's order); a control on a page that is not shown cannot be used until `show`
// turns to its page with Ctrl+Tab.
//   wait SECONDS        waits for the settings window; prints its title; exit 1 if none came
//   count               prints the number of settings windows
//   rect                prints the window's X Y WIDTH HEIGHT on the screen
//   front               exit 0 when the settings window is the foreground window and not minimised
//   minimize            minimises the settings window
//   gone SECONDS        waits until no settings window is left; exit 1 if one stays
//   show NAME           turns the pages until NAME's control is shown
//   get NAME            prints the value: an edit's text, a check box's 0 or 1, a drop-down's choice
//   error NAME          prints the error beside NAME ("" when there is none)
//   set NAME TEXT       types TEXT into NAME's edit (replacing it)
//   click NAME          clicks NAME's check box
//   press ok|cancel|apply|defaults|logfolder
//   status              prints the status line
// Exit 3: the control is not on the page shown.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "setting_dialog_ids.h"
#include "settings/setting_table.h"

namespace {

using namespace qvx::win32::setting_ids;
using qvx::win32::kSettingWindowProperty;

constexpr UINT kTimeoutMs = 5000;

struct Found {
  HWND first = nullptr;
  int count = 0;
};

BOOL CALLBACK Collect(HWND window, LPARAM data) {
  if (::GetPropW(window, kSettingWindowProperty) == nullptr || !::IsWindowVisible(window)) return TRUE;
  auto* found = reinterpret_cast<Found*>(data);
  if (found->first == nullptr) found->first = window;
  ++found->count;
  return TRUE;
}

Found Windows() {
  Found found;
  ::EnumWindows(&Collect, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::wstring TextOf(HWND window) {
  wchar_t text[2048] = {};
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutW(window, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, kTimeoutMs, &copied);
  return std::wstring(text, copied);
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kTimeoutMs, &result);
  return static_cast<LRESULT>(result);
}

int PartId(const char* name, RowPart part) {
  const qvx::SettingRow* row = qvx::FindSettingRow(name);
  if (row == nullptr) return -1;
  return RowId(static_cast<int>(row - qvx::SettingRows().data()), part);
}

HWND Control(HWND dialog, const char* name, RowPart part) {
  const int id = PartId(name, part);
  return id < 0 ? nullptr : ::GetDlgItem(dialog, id);
}

int Usable(HWND control) {
  if (control == nullptr) {
    std::fprintf(stderr, "no such control\n");
    return 2;
  }
  if (!::IsWindowVisible(control)) {
    std::fprintf(stderr, "the control is not on the page shown\n");
    return 3;
  }
  return 0;
}

void PressCtrlTab() {
  ::keybd_event(VK_CONTROL, 0, 0, 0);
  ::keybd_event(VK_TAB, 0, 0, 0);
  ::keybd_event(VK_TAB, 0, KEYEVENTF_KEYUP, 0);
  ::keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
}

int Show(HWND dialog, const char* name) {
  HWND control = Control(dialog, name, kControl);
  if (control == nullptr) return Usable(control);
  for (int turn = 0; turn < 12 && !::IsWindowVisible(control); ++turn) {
    ::SetForegroundWindow(dialog);
    ::Sleep(100);
    PressCtrlTab();
    for (int wait = 0; wait < 10 && !::IsWindowVisible(control); ++wait) ::Sleep(50);
  }
  return Usable(control);
}

int Get(HWND dialog, const char* name) {
  HWND control = Control(dialog, name, kControl);
  if (control == nullptr) return Usable(control);
  char className[32] = {};
  ::GetClassNameA(control, className, sizeof(className));
  if (lstrcmpiA(className, "Button") == 0) {
    std::printf("%d\n", Send(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
  } else {
    std::printf("%s\n", Utf8(TextOf(control)).c_str());
  }
  return 0;
}

int Press(HWND dialog, const std::string& button) {
  const int id = button == "ok" ? IDOK : button == "cancel" ? IDCANCEL : button == "apply" ? kApply
                 : button == "defaults" ? kRestoreDefaults : button == "logfolder" ? kOpenLogFolder : 0;
  HWND control = id != 0 ? ::GetDlgItem(dialog, id) : nullptr;
  if (const int status = Usable(control); status != 0) return status;
  // Posted: OK may close the window, or open a message box, before a sent click would return.
  return ::PostMessageW(control, BM_CLICK, 0, 0) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "wait" && argc == 3) {
    for (int waited = 0; waited < std::atoi(argv[2]) * 20; ++waited) {
      const Found found = Windows();
      if (found.first != nullptr) {
        std::printf("%s\n", Utf8(TextOf(found.first)).c_str());
        return 0;
      }
      ::Sleep(50);
    }
    return 1;
  }
  if (command == "count" && argc == 2) {
    std::printf("%d\n", Windows().count);
    return 0;
  }
  if (command == "gone" && argc == 3) {
    for (int waited = 0; waited < std::atoi(argv[2]) * 20; ++waited) {
      if (Windows().count == 0) return 0;
      ::Sleep(50);
    }
    return 1;
  }
  HWND dialog = Windows().first;
  if (dialog == nullptr) {
    std::fprintf(stderr, "no settings window\n");
    return 1;
  }
  if (command == "rect" && argc == 2) {
    RECT r{};
    ::GetWindowRect(dialog, &r);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return 0;
  }
  if (command == "front" && argc == 2) return ::GetForegroundWindow() == dialog && !::IsIconic(dialog) ? 0 : 1;
  if (command == "minimize" && argc == 2) return ::PostMessageW(dialog, WM_SYSCOMMAND, SC_MINIMIZE, 0) ? 0 : 1;
  if (command == "show" && argc == 3) return Show(dialog, argv[2]);
  if (command == "get" && argc == 3) return Get(dialog, argv[2]);
  if (command == "error" && argc == 3) {
    HWND error = Control(dialog, argv[2], kError);
    if (const int status = Usable(error); status != 0) return status;
    std::printf("%s\n", Utf8(TextOf(error)).c_str());
    return 0;
  }
  if (command == "set" && argc == 4) {
    HWND control = Control(dialog, argv[2], kControl);
    if (const int status = Usable(control); status != 0) return status;
    const std::wstring text = Wide(argv[3]);
    Send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return 0;
  }
  if (command == "click" && argc == 3) {
    HWND control = Control(dialog, argv[2], kControl);
    if (const int status = Usable(control); status != 0) return status;
    Send(control, BM_CLICK, 0, 0);
    return 0;
  }
  if (command == "press" && argc == 3) return Press(dialog, argv[2]);
  if (command == "status" && argc == 2) {
    std::printf("%s\n", Utf8(TextOf(::GetDlgItem(dialog, kStatus))).c_str());
    return 0;
  }
  std::fprintf(stderr,
               "usage: qvx_setting_driver wait SECONDS | count | gone SECONDS | rect | front | minimize | show NAME | get NAME | error NAME |"
               " set NAME TEXT | click NAME | press ok|cancel|apply|defaults | status\n");
  return 2;
}
