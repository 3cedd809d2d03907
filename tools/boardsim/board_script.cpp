#include "board_script.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace qvx::sim {
namespace {

struct ParseFailure {
  std::string message;
};

template <typename T>
struct Spelling {
  const char* word;
  T value;
};

constexpr Spelling<UiCommand> kUiCommands[] = {
    {"about", UiCommand::About},         {"autorun", UiCommand::AutoRun},
    {"setting", UiCommand::Setting},     {"hidemouse", UiCommand::HideMouse},
    {"calibrate", UiCommand::Calibrate}, {"exit", UiCommand::Exit},
    {"rightclick", UiCommand::RightClick}, {"close", UiCommand::Close},
};
constexpr Spelling<uint32_t> kTrayMessages[] = {
    {"lbuttondown", kWmLButtonDown}, {"lbuttonup", kWmLButtonUp}, {"lbuttondblclk", kWmLButtonDblClk},
    {"rbuttondown", kWmRButtonDown}, {"rbuttonup", kWmRButtonUp}, {"mousemove", kWmMouseMove},
};
constexpr Spelling<DialogKeyName> kDialogKeys[] = {
    {"space", DialogKeyName::Space}, {"return", DialogKeyName::Return}, {"escape", DialogKeyName::Escape}};
constexpr Spelling<DrawingProgram> kDrawingPrograms[] = {
    {"none", DrawingProgram::None}, {"main", DrawingProgram::Main}, {"screen", DrawingProgram::Screen}};

template <typename T, size_t N>
std::optional<T> Spelled(const Spelling<T> (&table)[N], const std::string& word) {
  for (const Spelling<T>& s : table) {
    if (word == s.word) return s.value;
  }
  return std::nullopt;
}

std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    if (j > i) words.emplace_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

int64_t ParseInteger(const std::string& word, int64_t lo, int64_t hi, const char* what) {
  int64_t v = 0;
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, v);
  if (ec != std::errc() || ptr != end) throw ParseFailure{std::string(what) + " '" + word + "' is not a whole number"};
  if (v < lo || v > hi) {
    throw ParseFailure{std::string(what) + " " + word + " is outside " + std::to_string(lo) + ".." + std::to_string(hi)};
  }
  return v;
}

uint8_t ParseHexByte(const std::string& word) {
  std::string_view digits = word;
  if (digits.size() > 2 && (digits.substr(0, 2) == "0x" || digits.substr(0, 2) == "0X")) digits.remove_prefix(2);
  unsigned v = 0;
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, v, 16);
  if (digits.empty() || digits.size() > 2 || ec != std::errc() || ptr != end) {
    throw ParseFailure{"'" + word + "' is not a hex byte"};
  }
  return static_cast<uint8_t>(v);
}

// The bytes of an error message as a terminal can show them: a NUL would cut it, control bytes
// would garble it.
std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

// start + (end - start) * dt / span, rounded half away from zero.
int64_t Interpolate(int64_t start, int64_t end, int64_t dt, int64_t span) {
  if (span == 0) return end;
  const int64_t num = (end - start) * dt;
  const int64_t mag = (2 * (num < 0 ? -num : num) + span) / (2 * span);
  return start + (num < 0 ? -mag : mag);
}

class Compiler {
 public:
  BoardScript Finish() {
    script_.endTime = now_;
    return std::move(script_);
  }

  void Statement(int line, const std::vector<std::string>& w) {
    line_ = line;
    const std::string& op = w[0];
    if (op == "extent") {
      Arity(w, 3);
      extentX_ = static_cast<int32_t>(ParseInteger(w[1], 0, 65535, "X extent"));
      const auto y = static_cast<int32_t>(ParseInteger(w[2], 0, 65535, "Y extent"));
      Emit(EventKind::SetExtent).a = extentX_;
      script_.events.back().b = y;
    } else if (op == "ad") {
      Arity(w, 2);
      Emit(EventKind::SetAd).a = static_cast<int32_t>(ParseInteger(w[1], 0, 255, "AD value"));
    } else if (op == "keys") {
      Arity(w, 5);
      for (size_t k = 0; k < 4; ++k) keyBytes_[k] = ParseHexByte(w[k + 1]);
      Emit(EventKind::SetReplyKeys).keys = keyBytes_;
    } else if (op == "latency") {
      Arity(w, 2);
      Emit(EventKind::SetLatency).a = static_cast<int32_t>(ParseInteger(w[1], 0, 600000, "latency"));
    } else if (op == "reply") {
      Arity(w, 3);
      static constexpr std::string_view kCommands[] = {"handshake", "extent", "ad"};  // by ReplyIndex
      static constexpr std::string_view kModes[] = {"normal", "silent", "badsum"};    // by ReplyMode
      const auto command = std::find(std::begin(kCommands), std::end(kCommands), w[1]);
      const auto mode = std::find(std::begin(kModes), std::end(kModes), w[2]);
      if (command == std::end(kCommands) || mode == std::end(kModes)) {
        throw ParseFailure{"reply takes handshake, extent or ad, then normal, silent or badsum"};
      }
      ScriptEvent& e = Emit(EventKind::SetReplyMode);
      e.a = static_cast<int32_t>(command - std::begin(kCommands));
      e.b = static_cast<int32_t>(mode - std::begin(kModes));
    } else if (op == "mute") {
      Arity(w, 2);
      if (w[1] != "on" && w[1] != "off") throw ParseFailure{"mute takes on or off"};
      Emit(EventKind::SetMute).a = w[1] == "on" ? 1 : 0;
    } else if (op == "at") {
      Arity(w, 2);
      const int64_t t = ParseInteger(w[1], 0, kMaxTime, "time");
      if (t < now_) {
        throw ParseFailure{"at " + w[1] + " lies before the current time " + std::to_string(now_)};
      }
      now_ = t;
    } else if (op == "wait") {
      Arity(w, 2);
      Advance(ParseInteger(w[1], 0, kMaxTime, "wait"));
    } else if (op == "touch") {
      Arity(w, 3);
      const auto x = X(w[1]);
      const auto y = Y(w[2]);
      Report(wire::kStatusTouch, x, y, x, y, {kDefaultWeight, kDefaultWeight, kDefaultWeight, kDefaultWeight});
    } else if (op == "touch2") {
      if (w.size() != 5 && w.size() != 9) throw ParseFailure{"touch2 takes X1 Y1 X2 Y2 and optionally four weight bytes"};
      std::array<uint8_t, 4> weights{kDefaultWeight, kDefaultWeight, kDefaultWeight, kDefaultWeight};
      if (w.size() == 9) {
        for (size_t i = 0; i < 4; ++i) weights[i] = static_cast<uint8_t>(ParseInteger(w[5 + i], 0, 255, "weight"));
      }
      Report(wire::kStatusTouch, X(w[1]), Y(w[2]), X(w[3]), Y(w[4]), weights);
    } else if (op == "multi") {
      Arity(w, 5);
      Report(wire::kStatusMultiTouch, X(w[1]), Y(w[2]), X(w[3]), Y(w[4]),
             {kDefaultWeight, kDefaultWeight, kDefaultWeight, kDefaultWeight});
    } else if (op == "release" || op == "idle") {
      Arity(w, 1);
      wire::ReportFields f;
      f.status = op == "release" ? wire::kStatusRelease : wire::kStatusIdle;
      f.keys = keyBytes_;
      EmitReport(wire::BuildReport(f), wire::kReportSize);
    } else if (op == "raw") {
      if (w.size() < 2 || w.size() > 33) throw ParseFailure{"raw takes 1 to 32 hex bytes"};
      wire::Block block{};
      for (size_t i = 1; i < w.size(); ++i) block[i - 1] = ParseHexByte(w[i]);
      EmitReport(block, static_cast<int>(w.size() - 1));
    } else if (op == "key") {
      Arity(w, 3);
      const auto n = static_cast<size_t>(ParseInteger(w[1], 1, 4, "edge key"));
      if (w[2] != "down" && w[2] != "up") throw ParseFailure{"key N takes down or up"};
      keyBytes_[n - 1] = w[2] == "down" ? wire::kKeyDown : wire::kKeyUp;
    } else if (op == "stroke" || op == "hold") {
      Stream(w);
    } else if (op == "unplug" || op == "plug") {
      Arity(w, 1);
      Emit(op == "unplug" ? EventKind::Unplug : EventKind::Plug);
    } else if (std::optional<UiStatement> ui = Ui(w)) {
      ScriptEvent& e = Emit(EventKind::Ui);
      e.ui = std::move(*ui);
    } else {
      throw ParseFailure{"unknown statement '" + op + "'"};
    }
  }

 private:
  // What one session can mean: 30 days, far beyond any lesson, and far from any overflow.
  static constexpr int64_t kMaxTime = int64_t{30} * 24 * 60 * 60 * 1000;
  static constexpr size_t kMaxEvents = 1'000'000;  // about 80 minutes of a stroke at 5 ms

  // A statement for the program under test, checked here so that a bad one fails the script at its
  // line; nothing when the statement is not one of them.
  static std::optional<UiStatement> Ui(const std::vector<std::string>& w) {
    const std::string& op = w[0];
    UiStatement ui;
    if (op == "command") {
      Arity(w, 2);
      ui.kind = UiKind::Command;
      if (const auto named = Spelled(kUiCommands, w[1])) {
        ui.command = *named;
      } else if (IsNumber(w[1])) {
        ui.command = UiCommand::Id;
        ui.commandId = static_cast<uint16_t>(ParseInteger(w[1], 0, 65535, "command id"));
      } else {
        throw ParseFailure{"unknown command '" + w[1] + "'"};
      }
    } else if (op == "message") {
      if (w.size() == 2 && w[1] == "reload") {
        ui.kind = UiKind::MessageReload;
      } else if ((w.size() == 3 || w.size() == 4) && w[1] == "adjust") {
        ui.kind = UiKind::MessageAdjust;
        ui.adjust = static_cast<uint32_t>(ParseInteger(w[2], 0, 0xFFFFFFFF, "adjust action"));
        if (w.size() == 4) ui.adjustMonitor = static_cast<uint32_t>(ParseInteger(w[3], 0, 0xFFFFFFFF, "adjust lParam"));
      } else {
        throw ParseFailure{"message takes reload, or adjust N [L]"};
      }
    } else if (op == "keypress" || op == "keyrelease") {
      if (w.size() > 2) throw ParseFailure{op + " takes at most a key: space, return or escape"};
      ui.kind = op == "keypress" ? UiKind::KeyPress : UiKind::KeyRelease;
      if (w.size() == 2) {
        const auto key = Spelled(kDialogKeys, w[1]);
        if (!key) throw ParseFailure{op + " takes space, return or escape"};
        ui.key = *key;
      }
    } else if (op == "monitors") {
      Arity(w, 2);
      ui.kind = UiKind::Monitors;
      std::optional<std::vector<MonitorRect>> layout = ParseMonitorLayout(w[1]);
      if (!layout) throw ParseFailure{"monitors takes W1xH1+X1+Y1[,W2xH2+X2+Y2...]"};
      ui.monitors = std::move(*layout);
    } else if (op == "arrive") {
      Arity(w, 1);
      ui.kind = UiKind::Arrival;
    } else if (op == "resume") {
      Arity(w, 1);
      ui.kind = UiKind::Resume;
    } else if (op == "screen") {
      Arity(w, 3);
      ui.kind = UiKind::Screen;
      ui.width = static_cast<int32_t>(ParseInteger(w[1], 1, 65535, "screen width"));
      ui.height = static_cast<int32_t>(ParseInteger(w[2], 1, 65535, "screen height"));
    } else if (op == "setting") {
      if (w.size() < 3) throw ParseFailure{"setting takes a NAME and a VALUE"};
      ui.kind = UiKind::Setting;
      ui.name = w[1];
      for (size_t i = 2; i < w.size(); ++i) ui.value += (i > 2 ? " " : "") + w[i];
    } else if (op == "tray") {
      Arity(w, 2);
      ui.kind = UiKind::Tray;
      const auto message = Spelled(kTrayMessages, w[1]);
      if (!message) {
        throw ParseFailure{"tray takes lbuttondown, lbuttonup, lbuttondblclk, rbuttondown, rbuttonup or mousemove"};
      }
      ui.trayMessage = *message;
    } else if (op == "drawing") {
      Arity(w, 2);
      ui.kind = UiKind::Drawing;
      const auto drawing = Spelled(kDrawingPrograms, w[1]);
      if (!drawing) throw ParseFailure{"drawing takes none, main or screen"};
      ui.drawing = *drawing;
    } else if (op == "cursor") {
      Arity(w, 3);
      ui.kind = UiKind::Cursor;
      constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
      constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
      ui.x = static_cast<int32_t>(ParseInteger(w[1], kMin, kMax, "cursor X"));
      ui.y = static_cast<int32_t>(ParseInteger(w[2], kMin, kMax, "cursor Y"));
    } else {
      return std::nullopt;
    }
    return ui;
  }

  // A word meant as a number, right or wrong ("12", "-1", "12abc"), rather than as a name.
  static bool IsNumber(const std::string& word) {
    return !word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-');
  }

  static void Arity(const std::vector<std::string>& w, size_t n) {
    if (w.size() != n) {
      throw ParseFailure{w[0] + " takes " + std::to_string(n - 1) + " argument" + (n == 2 ? "" : "s")};
    }
  }

  void Advance(int64_t ms) {
    if (now_ + ms > kMaxTime) throw ParseFailure{"the script runs past the end of time"};
    now_ += ms;
  }

  static uint16_t X(const std::string& word) { return static_cast<uint16_t>(ParseInteger(word, 0, 65535, "X")); }

  // Y on the wire carries the X extent added, so it must still fit in 16 bits with it.
  uint16_t Y(const std::string& word) const {
    const int64_t y = ParseInteger(word, 0, 65535 - extentX_, "Y (with the X extent added on the wire)");
    return static_cast<uint16_t>(y + extentX_);
  }

  ScriptEvent& Emit(EventKind kind) {
    if (script_.events.size() >= kMaxEvents) {
      throw ParseFailure{"the script has more than " + std::to_string(kMaxEvents) + " events"};
    }
    ScriptEvent e;
    e.time = now_;
    e.line = line_;
    e.kind = kind;
    script_.events.push_back(std::move(e));
    return script_.events.back();
  }

  void EmitReport(const wire::Block& block, int length) {
    ScriptEvent& e = Emit(EventKind::Report);
    e.block = block;
    e.blockLength = length;
  }

  void Report(uint8_t status, uint16_t x1, uint16_t y1Wire, uint16_t x2, uint16_t y2Wire,
              const std::array<uint8_t, 4>& weights) {
    wire::ReportFields f;
    f.status = status;
    f.weightBytes = weights;
    f.x1 = x1;
    f.x2 = x2;
    f.y1Wire = y1Wire;
    f.y2Wire = y2Wire;
    f.keys = keyBytes_;
    EmitReport(wire::BuildReport(f), wire::kReportSize);
  }

  // stroke X1 Y1 X2 Y2 MS [every N] and hold X Y MS [every N]: touch reports at t0, t0+N, ... below
  // t0+MS, then the end point at t0+MS.
  void Stream(const std::vector<std::string>& w) {
    const bool stroke = w[0] == "stroke";
    const size_t fixed = stroke ? 6 : 4;
    if (w.size() != fixed && !(w.size() == fixed + 2 && w[fixed] == "every")) {
      throw ParseFailure{stroke ? "stroke takes X1 Y1 X2 Y2 MS [every N]" : "hold takes X Y MS [every N]"};
    }
    const int64_t x1 = X(w[1]), y1 = Y(w[2]) - extentX_;
    const int64_t x2 = stroke ? X(w[3]) : x1, y2 = stroke ? Y(w[4]) - extentX_ : y1;
    const int64_t span = ParseInteger(w[fixed - 1], 0, kMaxTime, "duration");
    const int64_t every = w.size() > fixed ? ParseInteger(w[fixed + 1], 1, kMaxTime, "every") : kDefaultStreamEveryMs;
    const int64_t t0 = now_;
    if (t0 + span > kMaxTime) throw ParseFailure{"the script runs past the end of time"};
    const std::array<uint8_t, 4> weights{kDefaultWeight, kDefaultWeight, kDefaultWeight, kDefaultWeight};
    auto point = [&](int64_t dt) {
      now_ = t0 + dt;
      const auto x = static_cast<uint16_t>(Interpolate(x1, x2, dt, span));
      const auto y = static_cast<uint16_t>(Interpolate(y1, y2, dt, span) + extentX_);
      Report(wire::kStatusTouch, x, y, x, y, weights);
    };
    for (int64_t dt = 0; dt < span; dt += every) point(dt);
    point(span);
  }

  BoardScript script_;
  int64_t now_ = 0;
  int line_ = 0;
  int32_t extentX_ = kDefaultExtent;
  wire::KeyBytes keyBytes_{wire::kKeyUp, wire::kKeyUp, wire::kKeyUp, wire::kKeyUp};
};

}  // namespace

ParseResult ParseBoardScript(std::string_view text) {
  Compiler compiler;
  int line = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view content = text.substr(pos, eol - pos);
    ++line;
    pos = eol + 1;
    if (const size_t hash = content.find('#'); hash != std::string_view::npos) content = content.substr(0, hash);
    const std::vector<std::string> words = SplitWords(content);
    if (words.empty()) continue;
    try {
      compiler.Statement(line, words);
    } catch (const ParseFailure& failure) {
      return {std::nullopt, "line " + std::to_string(line) + ": " + Printable(failure.message)};
    }
  }
  return {compiler.Finish(), {}};
}

std::optional<std::vector<MonitorRect>> ParseMonitorLayout(std::string_view text) {
  constexpr size_t kMaxMonitors = 16;
  constexpr int64_t kMaxSize = 65535;
  constexpr int64_t kMaxOffset = 1'000'000;
  // A number with no sign at [i, ...), or one led by + or - when signed; nothing when there is none.
  const auto number = [&text](size_t& i, bool sign) -> std::optional<int64_t> {
    bool negative = false;
    if (sign) {
      if (i >= text.size() || (text[i] != '+' && text[i] != '-')) return std::nullopt;
      negative = text[i++] == '-';
    }
    int64_t v = 0;
    const char* begin = text.data() + i;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), v);
    if (ec != std::errc() || end == begin || v < 0) return std::nullopt;
    i += static_cast<size_t>(end - begin);
    return negative ? -v : v;
  };
  std::vector<MonitorRect> monitors;
  size_t i = 0;
  for (;;) {
    const std::optional<int64_t> w = number(i, false);
    if (!w || i >= text.size() || text[i++] != 'x') return std::nullopt;
    const std::optional<int64_t> h = number(i, false);
    const std::optional<int64_t> x = h ? number(i, true) : std::nullopt;
    const std::optional<int64_t> y = x ? number(i, true) : std::nullopt;
    if (!y || *w < 1 || *w > kMaxSize || *h < 1 || *h > kMaxSize || *x < -kMaxOffset || *x > kMaxOffset ||
        *y < -kMaxOffset || *y > kMaxOffset) {
      return std::nullopt;
    }
    monitors.push_back({static_cast<int32_t>(*w), static_cast<int32_t>(*h), static_cast<int32_t>(*x),
                        static_cast<int32_t>(*y)});
    if (monitors.size() > kMaxMonitors) return std::nullopt;
    if (i == text.size()) return monitors;
    if (text[i++] != ',') return std::nullopt;
  }
}

}  // namespace qvx::sim
