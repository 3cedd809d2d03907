// QVX_Server_Setting.exe: the settings window the tray's Setting command starts from the Setting
// folder beside QVX_Server.exe, in the language the server uses. One copy at a time: a second brings
// the first to the front and ends. Given arguments, it works without a window (for scripts):
//   --list               the values, one "name = value (default ...)" line each
//   [--set] NAME=VALUE ... writes them all or none; exit 0 saved, 1 not saved, 2 a bad assignment
//   --help, --version
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "common/dialog_protocol.h"
#include "local_log_folder.h"
#include "qvx_version.h"
#include "registry_settings_writer.h"
#include "server_language.h"
#include "server_notifier_win32.h"
#include "setting_cli.h"
#include "setting_dialog.h"
#include "platform/settings_source.h"

namespace qvx::win32 {
namespace {

constexpr const char* kInstanceMutexName = "QVX_Server_Setting_20070625";
constexpr const char* kUsage =
    "usage: QVX_Server_Setting.exe [--list | [--set] NAME=VALUE... | --help | --version]\n"
    "  (none)        the settings window\n"
    "  --list        print every setting: name = value (default ...)\n"
    "  [--set] NAME=VALUE...\n"
    "                write the values, all or none, and tell the running server\n"
    "                exit status 0 saved (or nothing to do), 1 not saved, 2 a bad assignment\n";

BOOL CALLBACK FindSettingWindow(HWND window, LPARAM found) {
  if (::GetPropW(window, kSettingWindowProperty) == nullptr) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The first copy's window, restored and at the front. It raises itself on the message: this
// process's first ShowWindow may take the start-up show command, which is the hidden one.
void BringFirstCopyForward() {
  HWND first = nullptr;
  ::EnumWindows(&FindSettingWindow, reinterpret_cast<LPARAM>(&first));
  if (first == nullptr) return;
  DWORD owner = 0;
  ::GetWindowThreadProcessId(first, &owner);
  ::AllowSetForegroundWindow(owner);
  ::SetForegroundWindow(first);
  ::PostMessageA(first, ::RegisterWindowMessageA(kActivateMessageName), 0, 0);
}

// A GUI program has no console of its own: it writes to the one it was started from, if any.
void Write(DWORD which, const std::string& text) {
  HANDLE out = ::GetStdHandle(which);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    ::AttachConsole(ATTACH_PARENT_PROCESS);
    out = ::GetStdHandle(which);
  }
  if (out == nullptr || out == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD written = 0;
  ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    const int length = ::WideCharToMultiByte(CP_ACP, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string argument(static_cast<size_t>(length > 0 ? length : 1), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide[i], -1, argument.data(), length, nullptr, nullptr);
    argument.resize(argument.size() - 1);
    arguments.push_back(argument);
  }
  ::LocalFree(wide);
  return arguments;
}

int RunCommandLine(const std::vector<std::string>& arguments, SettingsForm& form, bool loaded) {
  if (arguments[0] == "--help") {
    Write(STD_OUTPUT_HANDLE, kUsage);
    return 0;
  }
  if (arguments[0] == "--version") {
    Write(STD_OUTPUT_HANDLE, std::string("QVX_Server_Setting.exe ") + kQvxVersion + "\n");
    return 0;
  }
  if (arguments[0] == "--list") {
    if (arguments.size() > 1) {
      Write(STD_ERROR_HANDLE, "--list takes nothing after it; to write values: QVX_Server_Setting.exe [--set] NAME=VALUE...\n" +
                                  std::string(kUsage));
      return 2;
    }
    if (!loaded) Write(STD_ERROR_HANDLE, "no settings key: every value is its default\n");
    Write(STD_OUTPUT_HANDLE, DescribeSettings(form));
    return 0;
  }
  // The Linux program's form, --set NAME=VALUE..., means the same here.
  const bool set = arguments[0] == "--set";
  const std::vector<std::string> assignments(arguments.begin() + (set ? 1 : 0), arguments.end());
  if (set && assignments.empty()) {
    Write(STD_ERROR_HANDLE, "--set needs NAME=VALUE\n" + std::string(kUsage));
    return 2;
  }
  for (const std::string& assignment : assignments) {
    if (assignment.rfind("--", 0) == 0) {
      Write(STD_ERROR_HANDLE, "unknown option " + assignment + "\n" + kUsage);
      return 2;
    }
  }
  RegistrySettingsWriter writer;
  ServerWindowNotifier notifier;
  const CliOutcome outcome = RunAssignments(form, assignments, writer, notifier);
  Write(STD_OUTPUT_HANDLE, outcome.out);
  Write(STD_ERROR_HANDLE, outcome.err);
  return outcome.exitStatus;
}

}  // namespace

int SettingMain(HINSTANCE instance) {
  const std::vector<std::string> arguments = Arguments();
  HANDLE instanceMutex = nullptr;
  if (arguments.empty()) {
    instanceMutex = ::CreateMutexA(nullptr, FALSE, kInstanceMutexName);
    if (instanceMutex != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
      BringFirstCopyForward();
      ::CloseHandle(instanceMutex);
      return 0;
    }
  }

  const ServerLanguage language(dialog_protocol::kWindowsPrograms.server);
  SettingsForm form(language.texts());
  const std::unique_ptr<SettingsSource> key = MakeSystemSettingsSource();
  const bool loaded = form.Load(*key);

  int status = 0;
  if (!arguments.empty()) {
    status = RunCommandLine(arguments, form, loaded);
  } else {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    RegistrySettingsWriter writer;
    ServerWindowNotifier notifier;
    LocalLogFolder logFolder;
    SettingDialog dialog(instance, form, writer, notifier, logFolder);
    status = dialog.Run();
  }
  if (instanceMutex != nullptr) ::CloseHandle(instanceMutex);
  return status;
}

}  // namespace qvx::win32

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return qvx::win32::SettingMain(instance); }
