// What other programs rely on to find and talk to the server's dialog: its window title, its private
// messages, and on X11 the ClientMessage types that carry them. The shells, the settings programs,
// the drawing program's shortcut sink and the tests all take these from here.
#pragma once

// The title for the resource compiler, which reads only macros.
#define QVX_DIALOG_WINDOW_TITLE "QVX_Server"

#ifndef RC_INVOKED
#include <cstdint>
#include <cstdio>
#include <string>

namespace qvx::dialog_protocol {

// The title of the dialog's window, by which FindWindow (or the X window tree) finds the server.
inline constexpr const char* kWindowTitle = QVX_DIALOG_WINDOW_TITLE;

// The dialog's private messages; wParam and lParam as each names.
inline constexpr uint32_t kTrayNotify = 0x07F1;         // wParam the icon's id, lParam the mouse message
inline constexpr uint32_t kShortcutAction = 0x07F2;     // to the drawing program: wParam the code, lParam 0
inline constexpr uint32_t kReloadSettings = 0x07F3;     // read the settings again
inline constexpr uint32_t kCalibrationAdjust = 0x07F4;  // wParam the action (0..4)
// WM_COMMAND, which other programs also send the dialog (32770 among the ids).
inline constexpr uint32_t kCommand = 0x0111;

// On X11 a message travels as a ClientMessage of format 32 whose type is the atom of this name, with
// wParam in data.l[0]: "QVX_MESSAGE_07F3", and "QVX_SHORTCUT_ACTION" for the drawing program's.
inline std::string ClientMessageType(uint32_t message) {
  if (message == kShortcutAction) return "QVX_SHORTCUT_ACTION";
  char name[32];
  std::snprintf(name, sizeof(name), "QVX_MESSAGE_%04X", static_cast<unsigned>(message));
  return name;
}

// The programs' own names, and the companions' paths relative to the folder the path rule gives.
struct ProgramFiles {
  const char* server;
  const char* settingProgram;  // relative to the server's folder
  const char* drawingProgram;  // relative to the folder above the server's
};
inline constexpr ProgramFiles kWindowsPrograms{"QVX_Server.exe", "Setting\\QVX_Server_Setting.exe",
                                               "QVX_Scribra\\Scribra.exe"};
inline constexpr ProgramFiles kLinuxPrograms{"qvx_server", "Setting/qvx_server_setting", "QVX_Scribra/scribra"};
// The replay and the benchmarks stand for Windows with "/" as the separator.
inline constexpr ProgramFiles kReplayPrograms{"QVX_Server.exe", "Setting/QVX_Server_Setting.exe",
                                              "QVX_Scribra/Scribra.exe"};

}  // namespace qvx::dialog_protocol
#endif  // RC_INVOKED
