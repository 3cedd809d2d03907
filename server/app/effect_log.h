// One line per effect of the server, stamped with a time in ms: what the replay harness prints, and
// what the log program prints where there is no display to inject into or draw on.
//
//   T mouse FFFF DX DY   T key VV SS FF   T shortcut CODE   T tray N   T paint   T state N
//   T draw N CX CY TEXT   T hide   T save   T menu X Y   T item PATH ID MARKS TEXT   T menuclose
//   T messagebox CAPTION|TEXT   T about INFO|VERSION   T notice TEXT   T invalidate
//   T launch FILE|PARAMS|SHOW   T post CODE   T autorun set VALUE|delete|failed
//   T indicator X Y   T indicator hide   T animation play|stop   T exit STATUS   T tip TEXT
//   T identify M   T calibrate-on M
//
// Texts are printed as their bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "common/menu_model.h"
#include "common/run_state.h"
#include "platform/input_port.h"

namespace qvx {

class EffectLog {
 public:
  // Where the lines go when not to a file: the time and the line's text after it.
  using LineSink = std::function<void(int64_t time, const std::string& body)>;

  EffectLog(std::FILE* out, std::function<int64_t()> now) : out_(out), now_(std::move(now)) {}
  EffectLog(LineSink sink, std::function<int64_t()> now) : sink_(std::move(sink)), now_(std::move(now)) {}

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
  void Shortcut(int code) { Line("shortcut " + std::to_string(code)); }
  void Tray(int state) { Line("tray " + std::to_string(state)); }
  void Tip(const std::string& text) { Line("tip " + text); }
  void Paint() { Line("paint"); }
  void Hide() { Line("hide"); }
  void Save() { Line("save"); }
  void Draw(int target, int32_t cx, int32_t cy, const std::string& text) {
    Line("draw " + std::to_string(target) + " " + std::to_string(cx) + " " + std::to_string(cy) + " " + text);
  }
  void State(RunStateValue value) { Line("state " + std::to_string(run_state::Number(value))); }
  // The popup at the point, then each item depth first.
  void PopupMenu(const Menu& items, int32_t x, int32_t y) {
    Line("menu " + std::to_string(x) + " " + std::to_string(y));
    Items(items, "");
  }
  void MenuClose() { Line("menuclose"); }
  void Message(const char* caption, const std::string& text) { Line(std::string("messagebox ") + caption + "|" + text); }
  void About(const std::string& info, const std::string& version) { Line("about " + info + "|" + version); }
  void Notice(const std::string& text) { Line("notice " + text); }
  void Invalidate() { Line("invalidate"); }
  void Launch(const std::string& file, const std::string& parameters, int show) {
    Line("launch " + file + "|" + parameters + "|" + std::to_string(show));
  }
  void Post(uintptr_t code) { Line("post " + std::to_string(code)); }
  void AutoRunSet(const std::string& value) { Line("autorun set " + value); }
  void AutoRunDelete() { Line("autorun delete"); }
  void AutoRunFailed() { Line("autorun failed"); }
  void Indicator(int32_t x, int32_t y) { Line("indicator " + std::to_string(x) + " " + std::to_string(y)); }
  void IndicatorHide() { Line("indicator hide"); }
  void Animation(bool playing) { Line(playing ? "animation play" : "animation stop"); }
  void Exit(int status) { Line("exit " + std::to_string(status)); }
  void Identify(int monitor) { Line("identify " + std::to_string(monitor)); }
  void CalibrateOn(int monitor) { Line("calibrate-on " + std::to_string(monitor)); }

 private:
  void Items(const Menu& items, const std::string& parent) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const MenuItem& item = items[i];
      const std::string path = parent.empty() ? std::to_string(i) : parent + "." + std::to_string(i);
      switch (item.kind) {
        case MenuItem::Kind::Separator:
          Line("item " + path + " sep -");
          break;
        case MenuItem::Kind::Command:
          Line("item " + path + " " + std::to_string(item.id) + " " + Marks(item) + " " + item.text.bytes);
          break;
        case MenuItem::Kind::Popup:
          Line("item " + path + " popup " + Marks(item) + " " + item.text.bytes);
          Items(item.submenu, path);
          break;
      }
    }
  }

  static std::string Marks(const MenuItem& item) {
    std::string marks;
    if (item.checked) marks += 'c';
    if (item.radio) marks += 'r';
    if (item.greyed) marks += 'g';
    return marks.empty() ? "-" : marks;
  }

  void Line(const std::string& body) {
    if (sink_) {
      sink_(now_(), body);
      return;
    }
    // One call per line, so lines from the worker and the UI thread never interleave.
    std::fprintf(out_, "%lld %s\n", static_cast<long long>(now_()), body.c_str());
  }

  std::FILE* out_ = nullptr;
  LineSink sink_;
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
