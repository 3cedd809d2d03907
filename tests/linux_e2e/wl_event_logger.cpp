// The Wayland end-to-end tests' witness: a client that shows one full-screen toplevel of a single
// colour and prints, one line each, the pointer and key events the compositor delivers to it, in
// the words of the X logger, so a test checks what the server injected from outside the program.
// Coordinates are the desktop's device pixels: the output's corner on the desktop plus the surface's
// own coordinates times the output's scale, as the server counts them while the window covers the
// output.
// usage: qvx_wl_event_logger [--output NAME] [TITLE]   (full screen on the output NAME, else on the
// compositor's choice; prints "ready" once the window is configured and shown)
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace {

// An output as wl_output and xdg_output describe it: its name, its corner on the desktop, its scale.
struct Output {
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  std::string name;
  int32_t x = 0, y = 0;
  int32_t scale = 1;
};

struct Logger {
  wl_compositor* compositor = nullptr;
  zxdg_output_manager_v1* outputManager = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;
  const Output* on = nullptr;  // the output the surface entered last
  wl_shm* shm = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wl_seat* seat = nullptr;
  wl_pointer* pointer = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_surface* surface = nullptr;
  wl_buffer* buffer = nullptr;
  int32_t width = 0, height = 0;  // the toplevel's size as the compositor configured it
  int32_t bufferWidth = 0, bufferHeight = 0;
  bool configured = false;
  bool ready = false;
  wl_fixed_t x = 0, y = 0;  // the pointer on the surface, as last entered or moved
  int buttonsDown = 0;
  xkb_context* xkb = nullptr;
  xkb_keymap* keymap = nullptr;
};

// The X numbering of buttons, as the X logger prints them.
unsigned XButton(uint32_t button) {
  switch (button) {
    case BTN_LEFT: return 1;
    case BTN_MIDDLE: return 2;
    case BTN_RIGHT: return 3;
    default: return button;
  }
}

wl_buffer* SolidBuffer(wl_shm* shm, int32_t width, int32_t height) {
  const int32_t stride = width * 4;
  const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
  const int fd = memfd_create("qvx-wl-logger", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return nullptr;
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return nullptr;
  std::fill_n(static_cast<uint32_t*>(data), size / 4, 0xFF2050A0u);  // a mid blue, no alpha
  munmap(data, size);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

void OnFrameDone(void* data, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  auto& logger = *static_cast<Logger*>(data);
  if (!logger.ready) {
    logger.ready = true;
    std::printf("ready\n");
  }
}
constexpr wl_callback_listener kFrameListener{OnFrameDone};

// A buffer of the configured size (a new one when the size changed), shown with the next commit.
void Draw(Logger& logger) {
  const int32_t w = logger.width > 0 ? logger.width : 640;
  const int32_t h = logger.height > 0 ? logger.height : 480;
  if (logger.buffer == nullptr || w != logger.bufferWidth || h != logger.bufferHeight) {
    if (logger.buffer != nullptr) wl_buffer_destroy(logger.buffer);
    logger.buffer = SolidBuffer(logger.shm, w, h);
    logger.bufferWidth = w;
    logger.bufferHeight = h;
  }
  wl_surface_attach(logger.surface, logger.buffer, 0, 0);
  wl_surface_damage(logger.surface, 0, 0, w, h);
  if (!logger.ready) wl_callback_add_listener(wl_surface_frame(logger.surface), &kFrameListener, &logger);
  wl_surface_commit(logger.surface);
}

void OnPing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
constexpr xdg_wm_base_listener kWmBaseListener{OnPing};

void OnSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  auto& logger = *static_cast<Logger*>(data);
  xdg_surface_ack_configure(surface, serial);
  logger.configured = true;
  Draw(logger);
}
constexpr xdg_surface_listener kSurfaceListener{OnSurfaceConfigure};

void OnToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  auto& logger = *static_cast<Logger*>(data);
  logger.width = width;
  logger.height = height;
}
void OnToplevelClose(void*, xdg_toplevel*) { std::exit(0); }

// The pointer's place in the desktop's device pixels.
int DeviceX(const Logger& logger) {
  const int scale = logger.on != nullptr ? logger.on->scale : 1;
  return (logger.on != nullptr ? logger.on->x : 0) + static_cast<int>(wl_fixed_to_double(logger.x) * scale);
}
int DeviceY(const Logger& logger) {
  const int scale = logger.on != nullptr ? logger.on->scale : 1;
  return (logger.on != nullptr ? logger.on->y : 0) + static_cast<int>(wl_fixed_to_double(logger.y) * scale);
}

void OnEnter(void* data, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  auto& logger = *static_cast<Logger*>(data);
  logger.x = x;
  logger.y = y;
}
void OnLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void OnMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  auto& logger = *static_cast<Logger*>(data);
  logger.x = x;
  logger.y = y;
  // As the X logger's ButtonMotionMask: motion with a button held.
  if (logger.buttonsDown > 0) std::printf("motion %d %d\n", DeviceX(logger), DeviceY(logger));
}
void OnButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  auto& logger = *static_cast<Logger*>(data);
  const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
  logger.buttonsDown = std::max(0, logger.buttonsDown + (pressed ? 1 : -1));
  std::printf("%s %u %d %d\n", pressed ? "press" : "release", XButton(button), DeviceX(logger),
              DeviceY(logger));
}
void OnAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void OnFrame(void*, wl_pointer*) {}
void OnAxisSource(void*, wl_pointer*, uint32_t) {}
void OnAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void OnAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

void OnKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  auto& logger = *static_cast<Logger*>(data);
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      if (logger.keymap != nullptr) xkb_keymap_unref(logger.keymap);
      logger.keymap = xkb_keymap_new_from_buffer(logger.xkb, static_cast<const char*>(text),
                                                 strnlen(static_cast<const char*>(text), size),
                                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
      munmap(text, size);
    }
  }
  close(fd);
}
void OnKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void OnKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void OnKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  auto& logger = *static_cast<Logger*>(data);
  // The key's first level, unaffected by modifiers, as the X logger's XLookupKeysym(event, 0).
  char name[64] = "?";
  const xkb_keysym_t* syms = nullptr;
  if (logger.keymap != nullptr && xkb_keymap_key_get_syms_by_level(logger.keymap, key + 8, 0, 0, &syms) > 0) {
    xkb_keysym_get_name(syms[0], name, sizeof name);
  }
  std::printf("%s %s\n", state == WL_KEYBOARD_KEY_STATE_PRESSED ? "keydown" : "keyup", name);
}
void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

// Filled field by field: the listener structs of newer libwayland hold entries the bound version
// (the seat's 5) never calls; every entry it may call must be set, or libwayland aborts.
wl_pointer_listener PointerListener() {
  wl_pointer_listener l{};
  l.enter = OnEnter;
  l.leave = OnLeave;
  l.motion = OnMotion;
  l.button = OnButton;
  l.axis = OnAxis;
  l.frame = OnFrame;
  l.axis_source = OnAxisSource;
  l.axis_stop = OnAxisStop;
  l.axis_discrete = OnAxisDiscrete;
  return l;
}
wl_keyboard_listener KeyboardListener() {
  wl_keyboard_listener l{};
  l.keymap = OnKeymap;
  l.enter = OnKeyboardEnter;
  l.leave = OnKeyboardLeave;
  l.key = OnKey;
  l.modifiers = OnModifiers;
  l.repeat_info = OnRepeatInfo;
  return l;
}
const wl_pointer_listener kPointerListener = PointerListener();
const wl_keyboard_listener kKeyboardListener = KeyboardListener();

// The seat gains its pointer and keyboard only once a device of each kind exists (here: once the
// server made its virtual ones), so each capabilities event may bring them.
void OnCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  auto& logger = *static_cast<Logger*>(data);
  if ((capabilities & WL_SEAT_CAPABILITY_POINTER) != 0 && logger.pointer == nullptr) {
    logger.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(logger.pointer, &kPointerListener, &logger);
  } else if ((capabilities & WL_SEAT_CAPABILITY_POINTER) == 0 && logger.pointer != nullptr) {
    wl_pointer_destroy(logger.pointer);
    logger.pointer = nullptr;
  }
  if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && logger.keyboard == nullptr) {
    logger.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(logger.keyboard, &kKeyboardListener, &logger);
  } else if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0 && logger.keyboard != nullptr) {
    wl_keyboard_destroy(logger.keyboard);
    logger.keyboard = nullptr;
  }
}
void OnSeatName(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener kSeatListener{OnCapabilities, OnSeatName};

void OnOutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                      const char*, int32_t) {
  auto& output = *static_cast<Output*>(data);
  if (output.xdgOutput == nullptr) {
    output.x = x;
    output.y = y;
  }
}
void OnOutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OnOutputDone(void*, wl_output*) {}
void OnOutputScale(void* data, wl_output*, int32_t factor) { static_cast<Output*>(data)->scale = std::max(factor, 1); }
wl_output_listener OutputListener() {
  wl_output_listener l{};
  l.geometry = OnOutputGeometry;
  l.mode = OnOutputMode;
  l.done = OnOutputDone;
  l.scale = OnOutputScale;
  return l;
}
const wl_output_listener kOutputListener = OutputListener();

// The desktop's view of the output: its corner in the layout and its name.
void OnLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  static_cast<Output*>(data)->x = x;
  static_cast<Output*>(data)->y = y;
}
void OnLogicalSize(void*, zxdg_output_v1*, int32_t, int32_t) {}
void OnXdgOutputDone(void*, zxdg_output_v1*) {}
void OnXdgOutputName(void* data, zxdg_output_v1*, const char* name) { static_cast<Output*>(data)->name = name; }
void OnXdgOutputDescription(void*, zxdg_output_v1*, const char*) {}
constexpr zxdg_output_v1_listener kXdgOutputListener{OnLogicalPosition, OnLogicalSize, OnXdgOutputDone,
                                                     OnXdgOutputName, OnXdgOutputDescription};

void OnSurfaceEnter(void* data, wl_surface*, wl_output* output) {
  auto& logger = *static_cast<Logger*>(data);
  for (const std::unique_ptr<Output>& o : logger.outputs) {
    if (o->output == output) logger.on = o.get();
  }
}
void OnSurfaceLeave(void*, wl_surface*, wl_output*) {}
constexpr wl_surface_listener kSurfaceEnterListener{OnSurfaceEnter, OnSurfaceLeave};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto& logger = *static_cast<Logger*>(data);
  const std::string_view which(interface);
  if (which == wl_output_interface.name) {
    auto output = std::make_unique<Output>();
    output->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    logger.outputs.push_back(std::move(output));
  } else if (which == zxdg_output_manager_v1_interface.name) {
    logger.outputManager = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
  } else if (which == wl_compositor_interface.name) {
    logger.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (which == wl_shm_interface.name) {
    logger.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (which == xdg_wm_base_interface.name) {
    logger.wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(logger.wmBase, &kWmBaseListener, &logger);
  } else if (which == wl_seat_interface.name && logger.seat == nullptr) {
    logger.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
    wl_seat_add_listener(logger.seat, &kSeatListener, &logger);
  }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

}  // namespace

int main(int argc, char** argv) {
  const char* outputName = nullptr;
  if (argc >= 3 && std::string_view(argv[1]) == "--output") {
    outputName = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [--output NAME] [TITLE]\n", argv[0]);
    return 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no Wayland compositor answers\n");
    return 1;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Logger logger;
  logger.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &logger);
  wl_display_roundtrip(display);
  if (logger.compositor == nullptr || logger.shm == nullptr || logger.wmBase == nullptr) {
    std::fprintf(stderr, "the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
    return 1;
  }
  if (logger.outputManager != nullptr) {
    for (const std::unique_ptr<Output>& o : logger.outputs) {
      o->xdgOutput = zxdg_output_manager_v1_get_xdg_output(logger.outputManager, o->output);
      zxdg_output_v1_add_listener(o->xdgOutput, &kXdgOutputListener, o.get());
    }
  }
  wl_display_roundtrip(display);  // the outputs' descriptions
  wl_output* fullscreenOn = nullptr;
  if (outputName != nullptr) {
    for (const std::unique_ptr<Output>& o : logger.outputs) {
      if (o->name == outputName) fullscreenOn = o->output;
    }
    if (fullscreenOn == nullptr) {
      std::fprintf(stderr, "no output named %s\n", outputName);
      return 1;
    }
  }
  logger.surface = wl_compositor_create_surface(logger.compositor);
  wl_surface_add_listener(logger.surface, &kSurfaceEnterListener, &logger);
  xdg_surface* surface = xdg_wm_base_get_xdg_surface(logger.wmBase, logger.surface);
  xdg_surface_add_listener(surface, &kSurfaceListener, &logger);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
  xdg_toplevel_listener toplevelListener{};
  toplevelListener.configure = OnToplevelConfigure;
  toplevelListener.close = OnToplevelClose;
  xdg_toplevel_add_listener(toplevel, &toplevelListener, &logger);
  xdg_toplevel_set_title(toplevel, argc == 2 ? argv[1] : "qvx event logger");
  xdg_toplevel_set_app_id(toplevel, "qvx_wl_event_logger");
  xdg_toplevel_set_fullscreen(toplevel, fullscreenOn);
  wl_surface_commit(logger.surface);
  while (wl_display_dispatch(display) >= 0) {
  }
  std::fprintf(stderr, "the compositor went away\n");
  return 1;
}
