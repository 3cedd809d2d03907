// ShortcutActions: the board's edge keys and the pen engine's contact-size tools become actions on the
// companion drawing program. When its full-screen window is in front they are typed into it as Ctrl
// shortcuts; otherwise they are posted to its main window, and edge keys 2 to 4 start the program
// when that window is absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/dialog_protocol.h"
#include "common/shared_value.h"
#include "engine/shortcut_sink.h"
#include "platform/clock.h"
#include "platform/desktop_port.h"
#include "platform/input_port.h"
#include "platform/program_folder.h"

namespace qvx {

// How the drawing program is found and where it is installed.
struct DrawingProgram {
  std::string screenWindowClass = "screenClass";
  std::string mainWindowTitle = "Velmora Tech";
  // The program's path relative to the folder above the server's own, with the platform's separator:
  // "QVX_Scribra\\Scribra.exe" on Windows ("QVX_Scribra/Scribra.exe" in the replay, which stands for
  // Windows with "/"; "QVX_Scribra/scribra" for the Linux program).
  std::string relativePath;
};

class ShortcutActions final : public ShortcutSink {
 public:
  // WM_SHORTCUT_ACTION: wParam is the code, lParam 0.
  static constexpr uint32_t kShortcutMessage = dialog_protocol::kShortcutAction;
  // Lets the drawing program take in the shortcut before the next pen report is processed.
  static constexpr uint32_t kSettleMs = 50;
  // Removed from the server's folder to reach the one above it: "QVX_Server" and its separator. A
  // folder of another length makes this name some other folder; that is how the program is found.
  static constexpr std::size_t kServerFolderLength = 11;
  // The longest path the platform's 260-byte buffers hold with their terminator.
  static constexpr std::size_t kMaxPathLength = 259;

  static constexpr uint8_t kVkControl = 0x11;
  static constexpr uint8_t kVkE = 0x45;
  static constexpr uint8_t kVkP = 0x50;
  static constexpr uint8_t kVkU = 0x55;

  ShortcutActions(DesktopPort& desktop, InputPort& input, Clock& clock, ProgramFolder& folder,
                  Shared<uint8_t>& toolEngaged, DrawingProgram program);

  // Called on the pen worker thread, inside the processing of a pen report; blocks it for kSettleMs
  // when a shortcut is typed (any code) or a tool-off code is posted.
  void RunShortcutAction(int code) override;

 private:
  void TypeShortcut(int code);
  void StartDrawingProgram(int code);
  // The drawing program's executable; empty when the module path is unknown or the result is too long.
  std::string ProgramPath();

  DesktopPort& desktop_;
  InputPort& input_;
  Clock& clock_;
  ProgramFolder& folder_;
  Shared<uint8_t>& toolEngaged_;
  const DrawingProgram program_;
};

}  // namespace qvx
