// One line per effect of the server, stamped with a time in ms: what the replay harness prints and
// what the log input sink prints when there is no display to inject into.
//
//   T mouse FFFF DX DY   T key VV SS FF   T shortcut CODE   T tray N   T paint   T state N
//   T draw N CX CY TEXT   T hide   T save
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "common/run_state.h"
#include "platform/input_port.h"

namespace qvx {

class EffectLog {
 public:
  EffectLog(std::FILE* out, std::function<int64_t()> now) : out_(out), now_(std::move(now)) {}

  void Mouse(uint32_t flags, int32_t dx, int32_t dy) {
    char body[48];
    std::snprintf(body, sizeof(body), "mouse %04X %d %d", flags, dx, dy);
    Line(body);
  }
  void Key(uint8_t vk, uint8_t scan, uint32_t flags) {
    char body[32];
    std::snprintf(body, sizeof(body), "key %02X %02X %02X", vk, scan, flags);
    Line(body);
  }
  void Shortcut(int code) {
    char body[32];
    std::snprintf(body, sizeof(body), "shortcut %d", code);
    Line(body);
  }
  void Tray(int state) {
    char body[32];
    std::snprintf(body, sizeof(body), "tray %d", state);
    Line(body);
  }
  void Paint() { Line("paint"); }
  void Hide() { Line("hide"); }
  void Save() { Line("save"); }
  void Draw(int target, int32_t cx, int32_t cy, const std::string& text) {
    std::string body = "draw " + std::to_string(target) + " " + std::to_string(cx) + " " + std::to_string(cy) + " ";
    body += text;
    Line(body.c_str());
  }
  void State(RunStateValue value) {
    char body[32];
    std::snprintf(body, sizeof(body), "state %d", run_state::Number(value));
    Line(body);
  }

 private:
  void Line(const char* body) {
    // One call per line, so lines from the worker and the UI thread never interleave.
    std::fprintf(out_, "%lld %s\n", static_cast<long long>(now_()), body);
  }

  std::FILE* out_;
  std::function<int64_t()> now_;
};

// An input sink that injects nothing and logs every event: the default where there is no display.
class LogInputPort final : public InputPort {
 public:
  explicit LogInputPort(EffectLog& log) : log_(log) {}

  void SendMouse(uint32_t flags, int32_t dx, int32_t dy) override { log_.Mouse(flags, dx, dy); }
  void SendKey(uint8_t vk, uint8_t scan, uint32_t flags) override { log_.Key(vk, scan, flags); }
  // There is no system-wide double-click time to change here: the injector's window is this one.
  uint32_t GetDoubleClickTime() override { return doubleClickTime_.load(std::memory_order_relaxed); }
  void SetDoubleClickTime(uint32_t ms) override { doubleClickTime_.store(ms, std::memory_order_relaxed); }

 private:
  EffectLog& log_;
  std::atomic<uint32_t> doubleClickTime_{500};
};

}  // namespace qvx
