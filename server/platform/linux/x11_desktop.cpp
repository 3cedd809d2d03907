#include "platform/linux/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "common/dialog_protocol.h"
#include "platform/linux/spawn_program.h"

namespace qvx {
namespace {

// A window that goes away while it is looked at must not end the server: Xlib's default handler
// exits the process on any error.
extern "C" int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

class X11Desktop final : public DesktopPort {
 public:
  explicit X11Desktop(::Display* display)
      : display_(display),
        root_(DefaultRootWindow(display)),
        netActiveWindow_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
        netWmName_(XInternAtom(display, "_NET_WM_NAME", False)),
        utf8String_(XInternAtom(display, "UTF8_STRING", False)) {}
  ~X11Desktop() override { XCloseDisplay(display_); }
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  Window FindWindowByClass(const char* className) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return Find(root_, [&](::Window w) { return HasClass(w, className); });
  }

  Window FindWindowByTitle(const char* title) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return Find(root_, [&](::Window w) { return Title(w) == std::optional<std::string>(title); });
  }

  Window GetForegroundWindow() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const std::optional<::Window> active = ActiveWindow()) return *active;
    // No window manager keeps _NET_ACTIVE_WINDOW: the focus, or with PointerRoot the window under
    // the pointer, taken up to its top-level client.
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (focus == PointerRoot || focus == None || focus == root_) {
      ::Window rootReturn = 0, child = 0;
      int rx = 0, ry = 0, wx = 0, wy = 0;
      unsigned int mask = 0;
      if (!XQueryPointer(display_, root_, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask) || child == None) {
        return 0;
      }
      focus = child;
    }
    return ClientOf(TopLevelOf(focus));
  }

  void PostMessage(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    std::lock_guard<std::mutex> lock(mutex_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<::Window>(window);
    event.xclient.message_type = XInternAtom(display_, dialog_protocol::ClientMessageType(message).c_str(), False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(wParam);
    event.xclient.data.l[1] = static_cast<long>(lParam);
    XSendEvent(display_, event.xclient.window, False, NoEventMask, &event);
    XFlush(display_);
  }

  void StartProgram(const std::string& file, const std::string& parameters, int) override {
    SpawnProgram(file, parameters);
  }

  void GetCursorPos(int32_t& x, int32_t& y) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ::Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(display_, root_, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
    x = rx;
    y = ry;
  }

  // The root window as one monitor; a toolkit that knows the monitors answers for them instead.
  std::vector<Monitor> GetMonitors() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return {Monitor{0, 0, DisplayWidth(display_, DefaultScreen(display_)), DisplayHeight(display_, DefaultScreen(display_))}};
  }

 private:
  template <typename Match>
  Window Find(::Window parent, const Match& match) {
    ::Window rootReturn = 0, parentReturn = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, parent, &rootReturn, &parentReturn, &children, &count)) return 0;
    Window found = 0;
    // Topmost first, as the window list of the desktop is searched.
    for (unsigned int i = count; i-- > 0 && found == 0;) {
      if (match(children[i])) found = children[i];
    }
    for (unsigned int i = count; i-- > 0 && found == 0;) found = Find(children[i], match);
    if (children != nullptr) XFree(children);
    return found;
  }

  bool HasClass(::Window w, const char* className) {
    XClassHint hint{};
    if (!XGetClassHint(display_, w, &hint)) return false;
    const bool same = (hint.res_class != nullptr && std::strcmp(hint.res_class, className) == 0) ||
                      (hint.res_name != nullptr && std::strcmp(hint.res_name, className) == 0);
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return same;
  }

  std::optional<std::string> Title(::Window w) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, w, netWmName_, 0, 1024, False, utf8String_, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr) {
      std::string title(reinterpret_cast<const char*>(data), items);
      XFree(data);
      if (type == utf8String_) return title;
    }
    char* name = nullptr;
    if (XFetchName(display_, w, &name) && name != nullptr) {
      std::string title(name);
      XFree(name);
      return title;
    }
    return std::nullopt;
  }

  std::optional<::Window> ActiveWindow() {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, root_, netActiveWindow_, 0, 1, False, XA_WINDOW, &type, &format, &items,
                           &after, &data) != Success ||
        data == nullptr) {
      return std::nullopt;
    }
    std::optional<::Window> active;
    if (type == XA_WINDOW && format == 32 && items == 1) active = *reinterpret_cast<const ::Window*>(data);
    XFree(data);
    return active;
  }

  ::Window TopLevelOf(::Window w) {
    for (;;) {
      ::Window rootReturn = 0, parent = 0;
      ::Window* children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display_, w, &rootReturn, &parent, &children, &count)) return w;
      if (children != nullptr) XFree(children);
      if (parent == root_ || parent == None) return w;
      w = parent;
    }
  }

  // A window manager's frame holds the client, the window with a class, somewhere below it.
  Window ClientOf(::Window topLevel) {
    XClassHint hint{};
    if (XGetClassHint(display_, topLevel, &hint)) {
      if (hint.res_name != nullptr) XFree(hint.res_name);
      if (hint.res_class != nullptr) XFree(hint.res_class);
      return topLevel;
    }
    const Window client = Find(topLevel, [&](::Window w) {
      XClassHint h{};
      if (!XGetClassHint(display_, w, &h)) return false;
      if (h.res_name != nullptr) XFree(h.res_name);
      if (h.res_class != nullptr) XFree(h.res_class);
      return true;
    });
    return client != 0 ? client : topLevel;
  }

  std::mutex mutex_;
  ::Display* display_;
  ::Window root_;
  Atom netActiveWindow_;
  Atom netWmName_;
  Atom utf8String_;
};

}  // namespace

uint32_t InternX11Atom(const std::string& name) {
  XInitThreads();
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  const Atom atom = XInternAtom(display, name.c_str(), False);
  XCloseDisplay(display);
  return static_cast<uint32_t>(atom);
}

bool CanOpenX11Display() {
  XInitThreads();
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

std::unique_ptr<DesktopPort> OpenX11Desktop(std::string& error) {
  // Two threads use Xlib here (each connection behind its own lock); older Xlib needs this first.
  XInitThreads();
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    error = "cannot open the X display";
    return nullptr;
  }
  XSetErrorHandler(IgnoreXError);
  return std::make_unique<X11Desktop>(display);
}

}  // namespace qvx
