#include "shell/linux/command_sender.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/linux/command_channel.h"
#if QVX_HAVE_X11
#include "platform/linux/x11_desktop.h"
#endif

namespace qvx {
namespace {

#if QVX_HAVE_X11
// The server's window on the X display, as the other programs find it; false without one.
bool SendByClientMessage(const server_commands::NamedCommand& command) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0' || !CanOpenX11Display()) return false;
  std::string error;
  std::unique_ptr<DesktopPort> desktop = OpenX11Desktop(error);
  if (!desktop) return false;
  const DesktopPort::Window window = desktop->FindWindowByTitle(dialog_protocol::kWindowTitle);
  if (window == 0) return false;
  desktop->PostMessage(window, command.message, command.wParam, 0);
  return true;
}
#endif

}  // namespace

int SendServerCommand(const server_commands::NamedCommand& command) {
#if QVX_HAVE_X11
  if (SendByClientMessage(command)) return 0;
#endif
  std::string why;
  const std::optional<std::string> path = CommandChannelPath(&why);
  if (path && SendToCommandChannel(*path, command.name) == CommandSendResult::Sent) return 0;
  std::fprintf(stderr, "qvx_server: no running copy took the command %.*s\n", static_cast<int>(command.name.size()),
               command.name.data());
  return 1;
}

}  // namespace qvx
