#include "common/monitors.h"

#include <algorithm>

namespace qvx {

std::vector<Monitor> NumberMonitors(std::vector<Monitor> primaryFirst) {
  if (primaryFirst.empty()) primaryFirst.push_back(Monitor{});
  if (primaryFirst.size() > 1) {
    std::stable_sort(primaryFirst.begin() + 1, primaryFirst.end(), [](const Monitor& a, const Monitor& b) {
      return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
  }
  return primaryFirst;
}

Monitor VirtualDesktop(const std::vector<Monitor>& monitors) {
  if (monitors.empty()) return {};
  int64_t left = monitors.front().x, top = monitors.front().y;
  int64_t right = left + monitors.front().width, bottom = top + monitors.front().height;
  for (const Monitor& m : monitors) {
    left = std::min<int64_t>(left, m.x);
    top = std::min<int64_t>(top, m.y);
    right = std::max<int64_t>(right, int64_t{m.x} + m.width);
    bottom = std::max<int64_t>(bottom, int64_t{m.y} + m.height);
  }
  return Monitor{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                 static_cast<int32_t>(bottom - top)};
}

std::optional<std::size_t> MonitorWithTopLeft(const std::vector<Monitor>& monitors, int32_t x, int32_t y) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].x == x && monitors[i].y == y) return i;
  }
  return std::nullopt;
}

}  // namespace qvx
