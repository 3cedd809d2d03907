#include "app/shortcut_actions.h"

#include "common/debug_log.h"

#include <optional>
#include <utility>

namespace qvx {

namespace {

// The Ctrl shortcut typed into the screen window for a code, and ToolEngaged after it.
struct TypedShortcut {
  uint8_t letter;
  uint8_t toolEngaged;
};

std::optional<TypedShortcut> TypedShortcutFor(int code) {
  using namespace shortcut_code;
  if (code == kEraser) return TypedShortcut{ShortcutActions::kVkE, 1};
  if ((code > kEdgeKey1Down && code <= kEdgeKey4Down) || code == kPen) return TypedShortcut{ShortcutActions::kVkP, 1};
  if (code == kToolOff) return TypedShortcut{ShortcutActions::kVkU, 0};
  return std::nullopt;
}

bool StartsProgram(int code) { return code > shortcut_code::kEdgeKey1Down && code <= shortcut_code::kEdgeKey4Down; }

}  // namespace

ShortcutActions::ShortcutActions(DesktopPort& desktop, InputPort& input, Clock& clock, ProgramFolder& folder,
                                 Shared<uint8_t>& toolEngaged, DrawingProgram program)
    : desktop_(desktop),
      input_(input),
      clock_(clock),
      folder_(folder),
      toolEngaged_(toolEngaged),
      program_(std::move(program)) {}

void ShortcutActions::RunShortcutAction(int code) {
  // A handle of 0 is "no window": it must not pass for the foreground when nothing is in front.
  const DesktopPort::Window screen = desktop_.FindWindowByClass(program_.screenWindowClass.c_str());
  if (screen != 0 && screen == desktop_.GetForegroundWindow()) {
    TypeShortcut(code);
    clock_.Sleep(kSettleMs);
    return;
  }

  const DesktopPort::Window main = desktop_.FindWindowByTitle(program_.mainWindowTitle.c_str());
  // A program started here gets no message on this call; it would not yet have a window to take it.
  if (main == 0 && StartsProgram(code)) StartDrawingProgram(code);
  if (code == shortcut_code::kPen) return;
  if (code == shortcut_code::kToolOff) clock_.Sleep(kSettleMs);
  if (main != 0) {
    // The code is an unsigned 32-bit value on the message.
    desktop_.PostMessage(main, kShortcutMessage, static_cast<uintptr_t>(static_cast<uint32_t>(code)), 0);
  }
}

void ShortcutActions::TypeShortcut(int code) {
  const std::optional<TypedShortcut> shortcut = TypedShortcutFor(code);
  if (!shortcut) return;
  // The keys go to whatever has the focus; nothing checks that it is still the screen window.
  QVX_DEBUG_LOG("inject keys Ctrl+%c for shortcut %d", shortcut->letter, code);
  input_.SendKey(kVkControl, 0, 0);
  input_.SendKey(shortcut->letter, 0, 0);
  input_.SendKey(shortcut->letter, 0, key_flags::kKeyUp);
  input_.SendKey(kVkControl, 0, key_flags::kKeyUp);
  toolEngaged_ = shortcut->toolEngaged;
}

void ShortcutActions::StartDrawingProgram(int code) {
  const std::string path = ProgramPath();
  if (path.empty()) return;  // as for a missing program: the next press tries again
  desktop_.StartProgram(path, "CopyScreen" + std::to_string(code), DesktopPort::kShowNormal);
}

std::string ShortcutActions::ProgramPath() {
  const std::string module = folder_.ModulePath();
  if (module.empty()) return {};
  // The server's folder, ending in its separator; a bare file name has none.
  const std::size_t separator = module.rfind(folder_.Separator());
  const std::size_t folderLength = separator == std::string::npos ? 0 : separator + 1;
  // A folder shorter than the server's own name leaves nothing: the program is looked for relative to
  // the current folder.
  const std::size_t keep = folderLength > kServerFolderLength ? folderLength - kServerFolderLength : 0;
  if (keep + program_.relativePath.size() > kMaxPathLength) return {};
  std::string path = module.substr(0, keep);
  path += program_.relativePath;
  return path;
}

}  // namespace qvx
