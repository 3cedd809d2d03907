#include "platform/linux/wayland_globals.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>

namespace qvx {
namespace {

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  static_cast<std::set<std::string>*>(data)->insert(interface);
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

}  // namespace

bool HasWaylandDisplay() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name != nullptr && name[0] != '\0';
}

std::optional<std::set<std::string>> ListWaylandGlobals() {
  if (!HasWaylandDisplay()) return std::nullopt;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return std::nullopt;
  std::set<std::string> names;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &names);
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) return std::nullopt;
  return names;
}

}  // namespace qvx
