// The desktop's monitors, in device pixels: how they are numbered for the user (1 the primary, the
// others by their left edge, then their top edge), the virtual desktop they span, and a monitor's
// rectangle shared between the UI thread, which follows the display, and the pen worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/shared_value.h"

namespace qvx {

struct Monitor {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const Monitor&, const Monitor&) = default;
  bool SameSize(const Monitor& other) const { return width == other.width && height == other.height; }
};

// `primaryFirst` in the user's numbering: index 0 is monitor 1. A desktop that reports no monitor
// has one of no size at (0, 0), as a screen of no size was before.
std::vector<Monitor> NumberMonitors(std::vector<Monitor> primaryFirst);

// The rectangle that holds every monitor; an empty list spans nothing.
Monitor VirtualDesktop(const std::vector<Monitor>& monitors);

// The index of the monitor whose top-left corner is (x, y).
std::optional<std::size_t> MonitorWithTopLeft(const std::vector<Monitor>& monitors, int32_t x, int32_t y);

// A rectangle written by one thread and read by another; a reader may see a change half made, which
// only the one sample in flight can notice.
struct SharedMonitor {
  Shared<int32_t> x{0};
  Shared<int32_t> y{0};
  Shared<int32_t> width{0};
  Shared<int32_t> height{0};

  void Set(const Monitor& m) {
    x = m.x;
    y = m.y;
    width = m.width;
    height = m.height;
  }
  Monitor Get() const { return Monitor{x.Load(), y.Load(), width.Load(), height.Load()}; }
};

}  // namespace qvx
