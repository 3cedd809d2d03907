// Sends the server a window message as another program would on X11, through the same desktop code
// the server uses to post to the drawing program: the window found by its title, a ClientMessage.
// usage: qvx_x_post_message TITLE MESSAGE WPARAM [LPARAM]   (numbers in C notation; exit 1: no such
// window)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/x11_desktop.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s TITLE MESSAGE WPARAM [LPARAM]\n", argv[0]);
    return 2;
  }
  std::string error;
  std::unique_ptr<qvx::DesktopPort> desktop = qvx::OpenX11Desktop(error);
  if (!desktop) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const qvx::DesktopPort::Window window = desktop->FindWindowByTitle(argv[1]);
  if (window == 0) {
    std::fprintf(stderr, "no window titled %s\n", argv[1]);
    return 1;
  }
  desktop->PostMessage(window, static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0)),
                       static_cast<uintptr_t>(std::strtoul(argv[3], nullptr, 0)),
                       argc == 5 ? static_cast<intptr_t>(std::strtol(argv[4], nullptr, 0)) : 0);
  return 0;
}
