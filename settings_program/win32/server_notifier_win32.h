// Tells a running QVX_Server.exe to read the settings again: its main dialog is the top-level window
// titled "QVX_Server", and the reload message is posted to it. A window of this process is never
// taken for it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "common/dialog_protocol.h"
#include "settings_writer.h"

namespace qvx::win32 {

inline constexpr const char* kServerWindowTitle = dialog_protocol::kWindowTitle;
inline constexpr UINT kReloadSettingsMessage = dialog_protocol::kReloadSettings;

class ServerWindowNotifier final : public ServerNotifier {
 public:
  Status RequestReload() override;
};

// The server's window, or null when none runs.
HWND FindServerWindow();

}  // namespace qvx::win32
