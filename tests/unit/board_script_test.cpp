#include "board_script.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/simulated_board.h"

namespace qvx::sim {
namespace {

using test::ParseOrDie;

std::vector<const ScriptEvent*> Reports(const BoardScript& s) {
  std::vector<const ScriptEvent*> out;
  for (const ScriptEvent& e : s.events) {
    if (e.kind == EventKind::Report) out.push_back(&e);
  }
  return out;
}

TEST(BoardScript, InvalidLinesNameTheirLine) {
  struct Row {
    const char* script;
    const char* error;
  } rows[] = {
      {"touch 1 2\nbogus\n", "line 2: unknown statement 'bogus'"},
      {"\n# comment\ntouch 1\n", "line 3: touch takes 2 arguments"},
      {"touch -1 2\n", "line 1: X -1 is outside 0..65535"},
      {"touch 1x 2\n", "line 1: X '1x' is not a whole number"},
      {"extent 60000 100\ntouch 1 6000\n", "line 2: Y (with the X extent added on the wire) 6000 is outside 0..5535"},
      {"at 50\nat 40\n", "line 2: at 40 lies before the current time 50"},
      {"keys BA BA BA XYZ\n", "line 1: 'XYZ' is not a hex byte"},
      {"raw\n", "line 1: raw takes 1 to 32 hex bytes"},
      {"raw 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n",
       "line 1: raw takes 1 to 32 hex bytes"},
      {"key 5 down\n", "line 1: edge key 5 is outside 1..4"},
      {"key 1 sideways\n", "line 1: key N takes down or up"},
      {"mute maybe\n", "line 1: mute takes on or off"},
      {"stroke 0 0 10 10 50 each 5\n", "line 1: stroke takes X1 Y1 X2 Y2 MS [every N]"},
      {"hold 0 0 50 every 0\n", "line 1: every 0 is outside 1..2592000000"},
      {"command dance\n", "line 1: unknown command 'dance'"},
      {"touch2 1 2 3 4 100 100\n", "line 1: touch2 takes X1 Y1 X2 Y2 and optionally four weight bytes"},
      {"touch2 1 2 3 4 100 100 100 256\n", "line 1: weight 256 is outside 0..255"},
      {"at 2592000001\n", "line 1: time 2592000001 is outside 0..2592000000"},
      {"reply extent never\n", "line 1: reply takes handshake, extent or ad, then normal, silent or badsum"},
      {"reply query silent\n", "line 1: reply takes handshake, extent or ad, then normal, silent or badsum"},
      {"at 2592000000\nwait 1\n", "line 2: the script runs past the end of time"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    const ParseResult r = ParseBoardScript(row.script);
    EXPECT_FALSE(r.script);
    EXPECT_EQ(r.error, row.error);
  }
}

TEST(BoardScript, AnErrorShowsTheBytesItEchoesAsTheyCanBePrinted) {
  const std::string script("\x01zap\0x\xFF 5\n", 10);
  const ParseResult r = ParseBoardScript(script);
  EXPECT_FALSE(r.script);
  EXPECT_EQ(r.error, "line 1: unknown statement '\\x01zap\\x00x\\xFF'");
}

TEST(BoardScript, ClockAndSetupStatements) {
  const BoardScript s = ParseOrDie(
      "extent 2000 1000   # trailing comment\n"
      "wait 10\n\tidle\r\n"
      "at 100\n"
      "mute on\n"
      "wait 5\n"
      "command exit\n"
      "setting DevicePath /dev/some board\n");
  ASSERT_EQ(s.events.size(), 5u);
  EXPECT_EQ(s.events[0].kind, EventKind::SetExtent);
  EXPECT_EQ(s.events[0].a, 2000);
  EXPECT_EQ(s.events[0].b, 1000);
  EXPECT_EQ(s.events[1].time, 10);
  EXPECT_EQ(s.events[1].line, 3);
  EXPECT_EQ(s.events[2].kind, EventKind::SetMute);
  EXPECT_EQ(s.events[2].time, 100);
  EXPECT_EQ(s.events[3].kind, EventKind::Ui);
  EXPECT_EQ(s.events[3].time, 105);
  EXPECT_EQ(s.events[4].ui.kind, UiKind::Setting);
  EXPECT_EQ(s.events[4].ui.name, "DevicePath");
  EXPECT_EQ(s.events[4].ui.value, "/dev/some board");
  EXPECT_EQ(s.endTime, 105);
}

TEST(BoardScript, ReportsCarryTheExtentOnYAndTheCurrentKeys) {
  const BoardScript s = ParseOrDie(
      "extent 1000 800\n"
      "touch 10 20\n"
      "key 3 down\n"
      "touch2 1 2 3 4 30 10 9 255\n"
      "keys BD 00 BA 7F\n"
      "multi 5 6 7 8\n"
      "release\n"
      "raw 88 B6\n");
  const auto reports = Reports(s);
  ASSERT_EQ(reports.size(), 5u);
  const wire::ReportFields touch = wire::ParseReport(reports[0]->block);
  EXPECT_EQ(touch.status, wire::kStatusTouch);
  EXPECT_EQ(touch.x1, 10);
  EXPECT_EQ(touch.x2, 10);
  EXPECT_EQ(touch.y1Wire, 1020);
  EXPECT_EQ(touch.weightBytes, (std::array<uint8_t, 4>{100, 100, 100, 100}));
  EXPECT_EQ(touch.keys, (wire::KeyBytes{0xBA, 0xBA, 0xBA, 0xBA}));
  EXPECT_TRUE(wire::HasReportMarkerAndChecksum(reports[0]->block));

  const wire::ReportFields two = wire::ParseReport(reports[1]->block);
  EXPECT_EQ(two.x1, 1);
  EXPECT_EQ(two.y1Wire, 1002);
  EXPECT_EQ(two.x2, 3);
  EXPECT_EQ(two.y2Wire, 1004);
  EXPECT_EQ(two.weightBytes, (std::array<uint8_t, 4>{30, 10, 9, 255}));
  EXPECT_EQ(two.keys, (wire::KeyBytes{0xBA, 0xBA, 0xBD, 0xBA}));

  EXPECT_EQ(wire::ParseReport(reports[2]->block).status, wire::kStatusMultiTouch);
  EXPECT_EQ(wire::ParseReport(reports[2]->block).keys, (wire::KeyBytes{0xBD, 0x00, 0xBA, 0x7F}));
  const wire::ReportFields release = wire::ParseReport(reports[3]->block);
  EXPECT_EQ(release.status, wire::kStatusRelease);
  EXPECT_EQ(release.weightBytes, (std::array<uint8_t, 4>{}));
  EXPECT_EQ(release.x1 + release.y1Wire + release.x2 + release.y2Wire, 0);

  EXPECT_EQ(reports[4]->blockLength, 2);  // raw: exactly as given, no checksum fixing
  EXPECT_EQ(reports[4]->block[1], 0xB6);
  EXPECT_EQ(reports[4]->block[3], 0x00);
}

TEST(BoardScript, StrokeSamplesTheLineAndEndsOnItsEndPoint) {
  const BoardScript s = ParseOrDie("extent 100 100\nat 7\nstroke 0 10 10 0 12 every 5\nidle\n");
  const auto reports = Reports(s);
  struct Point {
    int64_t t;
    int x, y;
  };
  // dt 0, 5, 10 then the end at 12: x = 10*dt/12 -> 0, 4.17, 8.33; y = 10 - that, half away from zero.
  const Point expected[] = {{7, 0, 10}, {12, 4, 6}, {17, 8, 2}, {19, 10, 0}, {19, 0, 0}};
  ASSERT_EQ(reports.size(), std::size(expected));
  for (size_t i = 0; i + 1 < reports.size(); ++i) {
    SCOPED_TRACE(i);
    const wire::ReportFields f = wire::ParseReport(reports[i]->block);
    EXPECT_EQ(reports[i]->time, expected[i].t);
    EXPECT_EQ(f.x1, expected[i].x);
    EXPECT_EQ(f.y1Wire - 100, expected[i].y);
  }
  EXPECT_EQ(reports.back()->time, 19);  // the stream moved the clock to its end
}

TEST(BoardScript, StreamPointsRoundHalfAwayFromZero) {
  struct Row {
    const char* script;
    std::vector<int> xs;
  } rows[] = {
      {"hold 7 7 0\n", {7}},                        // a stream of no length is its end point only
      {"stroke 0 0 3 0 2 every 1\n", {0, 2, 3}},    // 0 + 1.5 -> 2
      {"stroke 3 0 0 0 2 every 1\n", {3, 1, 0}},    // 3 + (-1.5 -> -2)
      {"hold 9 9 10\n", {9, 9, 9}},                 // every 5 by default: t0, t0 + 5, end
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    const BoardScript script = ParseOrDie(row.script);
    std::vector<int> xs;
    for (const ScriptEvent* e : Reports(script)) xs.push_back(wire::ParseReport(e->block).x1);
    EXPECT_EQ(xs, row.xs);
  }
}

// Each statement for the program under test, in each of its spellings, as the typed statement the
// replay acts on.
TEST(BoardScript, UiStatementsParseIntoTypedStatements) {
  using enum UiKind;
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Row {
    const char* line;
    UiStatement ui;
  };
  const Row rows[] = {
      {"command about", {.kind = Command, .command = UiCommand::About}},
      {"command autorun", {.kind = Command, .command = UiCommand::AutoRun}},
      {"command setting", {.kind = Command, .command = UiCommand::Setting}},
      {"command hidemouse", {.kind = Command, .command = UiCommand::HideMouse}},
      {"command calibrate", {.kind = Command, .command = UiCommand::Calibrate}},
      {"command exit", {.kind = Command, .command = UiCommand::Exit}},
      {"command rightclick", {.kind = Command, .command = UiCommand::RightClick}},
      {"command close", {.kind = Command, .command = UiCommand::Close}},
      {"command 32774", {.kind = Command, .command = UiCommand::Id, .commandId = 32774}},
      {"command 0", {.kind = Command, .command = UiCommand::Id, .commandId = 0}},
      {"command 65535", {.kind = Command, .command = UiCommand::Id, .commandId = 65535}},
      {"command 007", {.kind = Command, .command = UiCommand::Id, .commandId = 7}},
      {"message reload", {.kind = MessageReload}},
      {"message adjust 0", {.kind = MessageAdjust, .adjust = 0}},
      {"message adjust 4294967295", {.kind = MessageAdjust, .adjust = 4294967295u}},
      {"message adjust 0 2", {.kind = MessageAdjust, .adjust = 0, .adjustMonitor = 2}},
      {"keypress", {.kind = KeyPress}},
      {"keypress space", {.kind = KeyPress, .key = DialogKeyName::Space}},
      {"keypress return", {.kind = KeyPress, .key = DialogKeyName::Return}},
      {"keyrelease escape", {.kind = KeyRelease, .key = DialogKeyName::Escape}},
      {"keyrelease", {.kind = KeyRelease}},
      {"arrive", {.kind = Arrival}},
      {"resume", {.kind = Resume}},
      {"screen 1 65535", {.kind = Screen, .width = 1, .height = 65535}},
      {"setting TouchMode 1", {.kind = Setting, .name = "TouchMode", .value = "1"}},
      {"setting  DevicePath\t/dev/a   b ", {.kind = Setting, .name = "DevicePath", .value = "/dev/a b"}},
      {"setting X -", {.kind = Setting, .name = "X", .value = "-"}},
      {"tray lbuttondown", {.kind = Tray, .trayMessage = 0x0201}},
      {"tray lbuttonup", {.kind = Tray, .trayMessage = 0x0202}},
      {"tray lbuttondblclk", {.kind = Tray, .trayMessage = 0x0203}},
      {"tray rbuttondown", {.kind = Tray, .trayMessage = 0x0204}},
      {"tray rbuttonup", {.kind = Tray, .trayMessage = 0x0205}},
      {"tray mousemove", {.kind = Tray, .trayMessage = 0x0200}},
      {"drawing none", {.kind = Drawing, .drawing = DrawingProgram::None}},
      {"drawing main", {.kind = Drawing, .drawing = DrawingProgram::Main}},
      {"drawing screen", {.kind = Drawing, .drawing = DrawingProgram::Screen}},
      {"cursor 0 0", {.kind = Cursor, .x = 0, .y = 0}},
      {"cursor -24 1079", {.kind = Cursor, .x = -24, .y = 1079}},
      {"cursor -2147483648 2147483647", {.kind = Cursor, .x = kMin, .y = kMax}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const BoardScript s = ParseOrDie(std::string("at 40\n") + row.line + "   # a comment\n");
    ASSERT_EQ(s.events.size(), 1u);
    const ScriptEvent& e = s.events[0];
    EXPECT_EQ(e.kind, EventKind::Ui);
    EXPECT_EQ(e.time, 40);
    EXPECT_EQ(e.line, 2);
    EXPECT_EQ(e.ui.kind, row.ui.kind);
    EXPECT_EQ(e.ui.command, row.ui.command);
    EXPECT_EQ(e.ui.commandId, row.ui.commandId);
    EXPECT_EQ(e.ui.adjust, row.ui.adjust);
    EXPECT_EQ(e.ui.adjustMonitor, row.ui.adjustMonitor);
    EXPECT_EQ(e.ui.key, row.ui.key);
    EXPECT_EQ(e.ui.width, row.ui.width);
    EXPECT_EQ(e.ui.height, row.ui.height);
    EXPECT_EQ(e.ui.name, row.ui.name);
    EXPECT_EQ(e.ui.value, row.ui.value);
    EXPECT_EQ(e.ui.trayMessage, row.ui.trayMessage);
    EXPECT_EQ(e.ui.drawing, row.ui.drawing);
    EXPECT_EQ(e.ui.x, row.ui.x);
    EXPECT_EQ(e.ui.y, row.ui.y);
  }
}

TEST(BoardScript, BadUiStatementsNameTheirLine) {
  struct Row {
    const char* line;
    const char* error;
  } rows[] = {
      {"command", "command takes 1 argument"},
      {"command exit now", "command takes 1 argument"},
      {"command Exit", "unknown command 'Exit'"},
      {"command 65536", "command id 65536 is outside 0..65535"},
      {"command -1", "command id -1 is outside 0..65535"},
      {"command 12abc", "command id '12abc' is not a whole number"},
      {"message", "message takes reload, or adjust N [L]"},
      {"message reload now", "message takes reload, or adjust N [L]"},
      {"message adjust", "message takes reload, or adjust N [L]"},
      {"message adjust 0 1 2", "message takes reload, or adjust N [L]"},
      {"message adjust 4294967296", "adjust action 4294967296 is outside 0..4294967295"},
      {"message adjust -1", "adjust action -1 is outside 0..4294967295"},
      {"message adjust x", "adjust action 'x' is not a whole number"},
      {"keypress 1", "keypress takes space, return or escape"},
      {"keyrelease space now", "keyrelease takes at most a key: space, return or escape"},
      {"monitors", "monitors takes 1 argument"},
      {"monitors 1024x768", "monitors takes W1xH1+X1+Y1[,W2xH2+X2+Y2...]"},
      {"monitors 1024x768+0+0,", "monitors takes W1xH1+X1+Y1[,W2xH2+X2+Y2...]"},
      {"monitors 0x768+0+0", "monitors takes W1xH1+X1+Y1[,W2xH2+X2+Y2...]"},
      {"arrive now", "arrive takes 0 arguments"},
      {"resume 1", "resume takes 0 arguments"},
      {"screen 1024", "screen takes 2 arguments"},
      {"screen 0 768", "screen width 0 is outside 1..65535"},
      {"screen 1024 65536", "screen height 65536 is outside 1..65535"},
      {"setting TouchMode", "setting takes a NAME and a VALUE"},
      {"tray", "tray takes 1 argument"},
      {"tray click", "tray takes lbuttondown, lbuttonup, lbuttondblclk, rbuttondown, rbuttonup or mousemove"},
      {"tray 0x0201", "tray takes lbuttondown, lbuttonup, lbuttondblclk, rbuttondown, rbuttonup or mousemove"},
      {"drawing", "drawing takes 1 argument"},
      {"drawing both", "drawing takes none, main or screen"},
      {"cursor 1", "cursor takes 2 arguments"},
      {"cursor 1 2147483648", "cursor Y 2147483648 is outside -2147483648..2147483647"},
      {"cursor 1.5 2", "cursor X '1.5' is not a whole number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const ParseResult r = ParseBoardScript(std::string("touch 1 2\n") + row.line + "\ntouch 3 4\n");
    EXPECT_FALSE(r.script);
    EXPECT_EQ(r.error, std::string("line 2: ") + row.error);
  }
}

// The layout of --monitors and of the monitors statement: the primary first, each corner signed.
TEST(BoardScript, MonitorLayoutsParseInTheirOrder) {
  struct Row {
    const char* text;
    std::vector<std::array<int32_t, 4>> monitors;  // width, height, x, y; none: refused
  } rows[] = {
      {"1024x768+0+0", {{1024, 768, 0, 0}}},
      {"1024x768+0+0,800x600+1024+0", {{1024, 768, 0, 0}, {800, 600, 1024, 0}}},
      {"800x600+1024+0,1024x768+0+0", {{800, 600, 1024, 0}, {1024, 768, 0, 0}}},
      {"1920x1080+0+0,1280x1024-1280+56", {{1920, 1080, 0, 0}, {1280, 1024, -1280, 56}}},
      {"", {}},
      {"1024x768", {}},
      {"1024x768+0", {}},
      {"1024x768+0+0,", {}},
      {"1024x768+0+0;800x600+1024+0", {}},
      {"0x768+0+0", {}},
      {"65536x768+0+0", {}},
      {"1024x768+x+0", {}},
      {"-1024x768+0+0", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::optional<std::vector<MonitorRect>> parsed = ParseMonitorLayout(row.text);
    if (row.monitors.empty()) {
      EXPECT_FALSE(parsed.has_value());
      continue;
    }
    ASSERT_TRUE(parsed.has_value());
    std::vector<std::array<int32_t, 4>> got;
    for (const MonitorRect& m : *parsed) got.push_back({m.width, m.height, m.x, m.y});
    EXPECT_EQ(got, row.monitors);
  }
}

}  // namespace
}  // namespace qvx::sim
