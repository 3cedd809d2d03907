#include "platform/linux/device_arrival_watch.h"

#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace qvx {
namespace {

constexpr uint32_t kArrivalEvents = IN_CREATE | IN_MOVED_TO | IN_ATTRIB;

}  // namespace

DeviceArrivalWatch::DeviceArrivalWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

bool DeviceArrivalWatch::Watch(const std::string& path) {
  if (!fd_.valid()) return false;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (watch_ >= 0 && folder == folder_) {
    name_ = name;
    return true;
  }
  if (watch_ >= 0) ::inotify_rm_watch(fd_.get(), watch_);
  watch_ = ::inotify_add_watch(fd_.get(), folder.c_str(), kArrivalEvents | IN_ONLYDIR);
  folder_ = watch_ >= 0 ? folder : std::string();
  name_ = name;
  return watch_ >= 0;
}

bool DeviceArrivalWatch::TakeArrivals() {
  if (!fd_.valid()) return false;
  bool arrived = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd_.get(), buffer, sizeof(buffer));
    if (n <= 0) break;  // EAGAIN: all read
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof(event));
      const char* name = buffer + at + sizeof(inotify_event);
      // The name is padded with NULs to event.len.
      const std::string_view entry(name, ::strnlen(name, event.len));
      if (event.wd == watch_ && (event.mask & kArrivalEvents) != 0 && !name_.empty() && entry == name_) {
        arrived = true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
  return arrived;
}

}  // namespace qvx
