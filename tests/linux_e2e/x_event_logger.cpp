// The end-to-end tests' witness: an X client that maps a window and prints, one line each, the
// pointer and key events the X server delivers to it, with root coordinates, so a test checks what
// the server injected from outside the program.
// usage: qvx_x_event_logger X Y WIDTH HEIGHT   (prints "ready" once the window is mapped and focused)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT [TITLE]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const unsigned width = static_cast<unsigned>(std::atoi(argv[3]));
  const unsigned height = static_cast<unsigned>(std::atoi(argv[4]));
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, width, height, 0,
                                            BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, argc == 6 ? argv[5] : "qvx event logger");
  XSelectInput(display, window,
               ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | KeyPressMask | KeyReleaseMask |
                   StructureNotifyMask);
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("ready\n");
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case ButtonPress:
      case ButtonRelease:
        std::printf("%s %u %d %d\n", event.type == ButtonPress ? "press" : "release", event.xbutton.button,
                    event.xbutton.x_root, event.xbutton.y_root);
        break;
      case MotionNotify:
        std::printf("motion %d %d\n", event.xmotion.x_root, event.xmotion.y_root);
        break;
      case KeyPress:
      case KeyRelease: {
        const KeySym sym = XLookupKeysym(&event.xkey, 0);
        const char* name = XKeysymToString(sym);
        std::printf("%s %s\n", event.type == KeyPress ? "keydown" : "keyup", name != nullptr ? name : "?");
        break;
      }
      case ClientMessage: {
        char* name = XGetAtomName(display, event.xclient.message_type);
        std::printf("client %s %ld\n", name != nullptr ? name : "?", event.xclient.data.l[0]);
        if (name != nullptr) XFree(name);
        break;
      }
      default:
        break;
    }
  }
}
