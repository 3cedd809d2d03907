// The board script: the language in which a simulated board is played. One statement per line sets
// up the board, moves the script clock, or sends reports; the parser turns it into a list of events
// on the script clock (ms), with every report already encoded for the wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/wire_format.h"

namespace qvx::sim {

enum class EventKind : uint8_t {
  Report,        // block, blockLength
  SetExtent,     // a = X, b = Y
  SetAd,         // a = N
  SetReplyKeys,  // keys
  SetLatency,    // a = ms
  SetMute,       // a = 1 on, 0 off
  SetReplyMode,  // a = the command (ReplyIndex), b = the ReplyMode
  Unplug,
  Plug,
  Ui,            // ui: a statement for the program under test (ignored by the simulator)
};

// How the board answers one command: as it should, not at all, or with a wrong checksum.
enum class ReplyMode : uint8_t { Normal, Silent, BadChecksum };

// 0, 1, 2 for the handshake, the extent query and the AD query.
inline constexpr size_t ReplyIndex(wire::BoardCommand command) {
  switch (command) {
    case wire::BoardCommand::Handshake: return 0;
    case wire::BoardCommand::Extent: return 1;
    case wire::BoardCommand::AdValue: return 2;
  }
  return 0;
}

// The statements for the program under test, each with the fields it sets.
enum class UiKind : uint8_t {
  Command,        // command NAME|ID: command, commandId
  MessageReload,  // message reload
  MessageAdjust,  // message adjust N: adjust
  KeyPress,       // keypress [space|return|escape]: a key pressed and let go: key
  KeyRelease,     // keyrelease [space|return|escape]: a key let go that was pressed before: key
  Screen,         // screen W H: width, height
  Monitors,       // monitors W1xH1+X1+Y1[,...]: monitors, the primary first
  Setting,        // setting NAME VALUE...: name, value
  Tray,           // tray MESSAGE: trayMessage
  Drawing,        // drawing none|main|screen: drawing
  Cursor,         // cursor X Y: x, y
  Arrival,        // arrive: the platform reports a device arrival (the board's path created)
  Resume,         // resume: the PC woke from sleep
};

// A menu command by its name in the script, or Id: the WM_COMMAND id in commandId.
enum class UiCommand : uint8_t { Id, About, AutoRun, Setting, HideMouse, Calibrate, Exit, RightClick, Close };

// The drawing program as the program under test finds it: not running, running, or running with its
// screen window in front.
enum class DrawingProgram : uint8_t { None, Main, Screen };

// The keys a statement may name; any other key is Other.
enum class DialogKeyName : uint8_t { Other, Space, Return, Escape };

// One monitor of a layout, in pixels on the desktop.
struct MonitorRect {
  int32_t width = 0;
  int32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// "W1xH1+X1+Y1[,W2xH2+X2+Y2...]", the primary first, each X and Y with its sign; nothing when the
// text is not such a list (a size of 0, or more than 16 monitors, is refused too).
std::optional<std::vector<MonitorRect>> ParseMonitorLayout(std::string_view text);

// The mouse messages a tray icon sends its window.
inline constexpr uint32_t kWmMouseMove = 0x0200;
inline constexpr uint32_t kWmLButtonDown = 0x0201;
inline constexpr uint32_t kWmLButtonUp = 0x0202;
inline constexpr uint32_t kWmLButtonDblClk = 0x0203;
inline constexpr uint32_t kWmRButtonDown = 0x0204;
inline constexpr uint32_t kWmRButtonUp = 0x0205;

struct UiStatement {
  UiKind kind = UiKind::KeyPress;
  UiCommand command = UiCommand::Id;
  uint16_t commandId = 0;
  uint32_t adjust = 0;
  uint32_t adjustMonitor = 0;  // message adjust N L: the lParam
  DialogKeyName key = DialogKeyName::Other;
  std::vector<MonitorRect> monitors{};
  int32_t width = 0;
  int32_t height = 0;
  std::string name{};
  std::string value{};  // the words after the name, one blank between each two
  uint32_t trayMessage = 0;
  DrawingProgram drawing = DrawingProgram::None;
  int32_t x = 0;
  int32_t y = 0;
};

struct ScriptEvent {
  int64_t time = 0;
  int line = 0;
  EventKind kind = EventKind::Report;
  wire::Block block{};
  int blockLength = 0;
  int32_t a = 0;
  int32_t b = 0;
  wire::KeyBytes keys{};
  UiStatement ui;                  // Ui only
};

struct BoardScript {
  std::vector<ScriptEvent> events;  // in time order; script order within one time
  int64_t endTime = 0;              // the script clock after its last statement
};

struct ParseResult {
  std::optional<BoardScript> script;
  std::string error;  // "line N: ..." when script is empty
};

ParseResult ParseBoardScript(std::string_view text);

// Statement defaults.
inline constexpr int kDefaultExtent = 4096;
inline constexpr int kDefaultLatencyMs = 1;
inline constexpr int kDefaultWeight = 100;
inline constexpr int kDefaultStreamEveryMs = 5;

}  // namespace qvx::sim
