#include "app/shortcut_actions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/fake_desktop_port.h"

namespace qvx {
namespace {

using test::FakeDesktopPort;
using Trace = std::vector<std::string>;

// The input and the clock write into the desktop's log, so one trace shows the order of everything.
class NotingInput final : public InputPort {
 public:
  explicit NotingInput(FakeDesktopPort& log) : log_(log) {}
  void SendMouse(uint32_t, int32_t, int32_t) override { log_.Note("mouse"); }
  void SendKey(uint8_t vk, uint8_t scan, uint32_t flags) override {
    char line[32];
    std::snprintf(line, sizeof(line), "key %02X %02X %02X", vk, scan, flags);
    log_.Note(line);
  }
  uint32_t GetDoubleClickTime() override { return 500; }
  void SetDoubleClickTime(uint32_t) override {}

 private:
  FakeDesktopPort& log_;
};

class NotingClock final : public Clock {
 public:
  explicit NotingClock(FakeDesktopPort& log) : log_(log) {}
  uint32_t GetTickCount() override { return now_; }
  void Sleep(uint32_t ms) override {
    log_.Note("sleep " + std::to_string(ms));
    now_ += ms;
  }

 private:
  FakeDesktopPort& log_;
  uint32_t now_ = 1000;
};

class FakeProgramFolder final : public ProgramFolder {
 public:
  std::string ModulePath() override { return modulePath; }
  char Separator() override { return separator; }
  bool FileExists(const std::string&) override { return false; }
  std::vector<std::string> FindFiles(const std::string&, const std::string&) override { return {}; }

  std::string modulePath = "C:\\Apps\\Velmora\\QVX_Server\\QVX_Server.exe";
  char separator = '\\';
};

constexpr DesktopPort::Window kScreenWindow = 7;
constexpr DesktopPort::Window kMainWindow = 42;
constexpr DesktopPort::Window kOtherWindow = 99;
const char* const kProgram = "C:\\Apps\\Velmora\\QVX_Scribra\\Scribra.exe";

enum class Scene {
  kNeither,               // the drawing program is not running; nothing in front
  kMainOnly,              // its main window, nothing in front
  kScreenInFront,         // both windows, the screen window in front
  kScreenInFrontNoMain,   // the screen window alone, in front
  kScreenBehind,          // both windows, another program in front
  kScreenBehindNoMain,    // the screen window alone, another program in front
};

struct Rig {
  explicit Rig(Scene scene, uint8_t toolBefore = 0) : toolEngaged(toolBefore) {
    const bool screen = scene != Scene::kNeither && scene != Scene::kMainOnly;
    const bool main = scene == Scene::kMainOnly || scene == Scene::kScreenInFront || scene == Scene::kScreenBehind;
    if (screen) desktop.AddWindow(kScreenWindow, "screenClass", "Full screen");
    if (main) desktop.AddWindow(kMainWindow, "MainFrame", "Velmora Tech");
    const bool behind = scene == Scene::kScreenBehind || scene == Scene::kScreenBehindNoMain;
    if (behind) desktop.AddWindow(kOtherWindow, "Other", "Other");
    if (screen) {
      const bool inFront = scene == Scene::kScreenInFront || scene == Scene::kScreenInFrontNoMain;
      desktop.SetForeground(inFront ? kScreenWindow : kOtherWindow);
    }
  }

  FakeDesktopPort desktop;
  NotingInput input{desktop};
  NotingClock clock{desktop};
  FakeProgramFolder folder;
  Shared<uint8_t> toolEngaged;
  ShortcutActions actions{desktop, input, clock, folder, toolEngaged,
                          DrawingProgram{.relativePath = "QVX_Scribra\\Scribra.exe"}};
};

const std::string kFindScreen = "find class screenClass";
const std::string kFront = "foreground";
const std::string kFindMain = "find title Velmora Tech";
const std::string kSleep = "sleep 50";
const std::string kCtrlDown = "key 11 00 00", kCtrlUp = "key 11 00 02";
const std::string kEDown = "key 45 00 00", kEUp = "key 45 00 02";
const std::string kPDown = "key 50 00 00", kPUp = "key 50 00 02";
const std::string kUDown = "key 55 00 00", kUUp = "key 55 00 02";

std::string Post(int code) { return "post 42 2034 " + std::to_string(code) + " 0"; }
std::string Start(int code) { return std::string("start ") + kProgram + "|CopyScreen" + std::to_string(code) + "|5"; }

TEST(ShortcutActions, EachCaseInItsOrder) {
  struct Row {
    const char* name;
    Scene scene;
    int code;
    uint8_t toolBefore;
    Trace expected;
    uint8_t toolAfter;
  };
  const std::vector<Row> rows = {
      // The screen window in front: Ctrl shortcuts, then the pause, whatever else is there.
      {"eraser typed", Scene::kScreenInFront, 20, 0,
       {kFindScreen, kFront, kCtrlDown, kEDown, kEUp, kCtrlUp, kSleep}, 1},
      {"edge key 2 typed", Scene::kScreenInFront, 21, 0,
       {kFindScreen, kFront, kCtrlDown, kPDown, kPUp, kCtrlUp, kSleep}, 1},
      {"edge key 4 typed", Scene::kScreenInFront, 23, 0,
       {kFindScreen, kFront, kCtrlDown, kPDown, kPUp, kCtrlUp, kSleep}, 1},
      {"pen typed", Scene::kScreenInFront, 25, 0,
       {kFindScreen, kFront, kCtrlDown, kPDown, kPUp, kCtrlUp, kSleep}, 1},
      {"tool off typed", Scene::kScreenInFront, 24, 1,
       {kFindScreen, kFront, kCtrlDown, kUDown, kUUp, kCtrlUp, kSleep}, 0},
      {"free move: no keys, still the pause", Scene::kScreenInFront, 2, 1, {kFindScreen, kFront, kSleep}, 1},
      {"unknown code: no keys", Scene::kScreenInFront, 99, 0, {kFindScreen, kFront, kSleep}, 0},
      {"screen window in front starts nothing", Scene::kScreenInFrontNoMain, 22, 0,
       {kFindScreen, kFront, kCtrlDown, kPDown, kPUp, kCtrlUp, kSleep}, 1},

      // Otherwise the main window gets the code, and ToolEngaged is left alone.
      {"tool off posted after the pause", Scene::kMainOnly, 24, 1, {kFindScreen, kFindMain, kSleep, Post(24)}, 1},
      {"screen window behind another", Scene::kScreenBehind, 24, 1,
       {kFindScreen, kFront, kFindMain, kSleep, Post(24)}, 1},
      {"edge key 1 posted", Scene::kMainOnly, 20, 0, {kFindScreen, kFindMain, Post(20)}, 0},
      {"edge key 3 posted, nothing started", Scene::kMainOnly, 22, 0, {kFindScreen, kFindMain, Post(22)}, 0},
      {"free move posted", Scene::kScreenBehind, 2, 0, {kFindScreen, kFront, kFindMain, Post(2)}, 0},
      {"pen never posted", Scene::kMainOnly, 25, 1, {kFindScreen, kFindMain}, 1},

      // The program absent: edge keys 2 to 4 start it and nothing is posted; the rest do nothing.
      {"edge key 2 starts it", Scene::kNeither, 21, 0, {kFindScreen, kFindMain, Start(21)}, 0},
      {"edge key 3 starts it", Scene::kNeither, 22, 0, {kFindScreen, kFindMain, Start(22)}, 0},
      {"edge key 4 starts it behind a screen window", Scene::kScreenBehindNoMain, 23, 0,
       {kFindScreen, kFront, kFindMain, Start(23)}, 0},
      {"edge key 1 does nothing", Scene::kNeither, 20, 0, {kFindScreen, kFindMain}, 0},
      {"pen: nothing, no pause", Scene::kNeither, 25, 0, {kFindScreen, kFindMain}, 0},
      {"tool off: only the pause", Scene::kNeither, 24, 1, {kFindScreen, kFindMain, kSleep}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig(row.scene, row.toolBefore);
    rig.actions.RunShortcutAction(row.code);
    EXPECT_EQ(rig.desktop.Calls(), row.expected);
    EXPECT_EQ(rig.toolEngaged.Load(), row.toolAfter);
  }
}

TEST(ShortcutActions, ProgramPathFromTheServersFolder) {
  // A folder prefix of `length` characters, ending in a backslash.
  const auto prefix = [](std::size_t length) { return "C:\\" + std::string(length - 4, 'd') + "\\"; };
  struct Row {
    const char* name;
    std::string modulePath;
    char separator;
    std::string relativePath;
    std::string expected;  // empty: nothing started
  };
  const std::vector<Row> rows = {
      {"installed as shipped", "C:\\Apps\\Velmora\\QVX_Server\\QVX_Server.exe", '\\', "QVX_Scribra\\Scribra.exe",
       kProgram},
      {"shorter folder name: 11 characters still go", "C:\\Apps\\Velmora\\Server\\QVX_Server.exe", '\\',
       "QVX_Scribra\\Scribra.exe", "C:\\Apps\\VelmQVX_Scribra\\Scribra.exe"},
      {"longer folder name", "C:\\Apps\\Velmora\\QVX_Server2\\QVX_Server.exe", '\\', "QVX_Scribra\\Scribra.exe",
       "C:\\Apps\\Velmora\\QQVX_Scribra\\Scribra.exe"},
      {"folder of exactly 11 characters", "D:\\QVX_Srv\\QVX_Server.exe", '\\', "QVX_Scribra\\Scribra.exe",
       "QVX_Scribra\\Scribra.exe"},
      {"folder shorter than 11", "C:\\a\\QVX_Server.exe", '\\', "QVX_Scribra\\Scribra.exe", "QVX_Scribra\\Scribra.exe"},
      {"module path shorter than 11", "C:\\s.exe", '\\', "QVX_Scribra\\Scribra.exe", "QVX_Scribra\\Scribra.exe"},
      {"no folder at all", "QVX_Server.exe", '\\', "QVX_Scribra\\Scribra.exe", "QVX_Scribra\\Scribra.exe"},
      {"Linux program", "/opt/velmora/QVX_Server/qvx_server", '/', "QVX_Scribra/scribra",
       "/opt/velmora/QVX_Scribra/scribra"},
      {"the separator is the folder's", "/opt/a\\b/QVX_Server/qvx_server", '/', "QVX_Scribra/scribra",
       "/opt/a\\b/QVX_Scribra/scribra"},
      {"module path unknown", "", '\\', "QVX_Scribra\\Scribra.exe", ""},
      {"259 characters fit", prefix(236) + "QVX_Server\\s.exe", '\\', "QVX_Scribra\\Scribra.exe",
       prefix(236) + "QVX_Scribra\\Scribra.exe"},
      {"260 characters do not", prefix(237) + "QVX_Server\\s.exe", '\\', "QVX_Scribra\\Scribra.exe", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeDesktopPort desktop;
    NotingInput input{desktop};
    NotingClock clock{desktop};
    FakeProgramFolder folder;
    folder.modulePath = row.modulePath;
    folder.separator = row.separator;
    Shared<uint8_t> toolEngaged;
    ShortcutActions actions{desktop, input, clock, folder, toolEngaged,
                            DrawingProgram{.relativePath = row.relativePath}};

    actions.RunShortcutAction(22);
    Trace expected{kFindScreen, kFindMain};
    if (!row.expected.empty()) expected.push_back("start " + row.expected + "|CopyScreen22|5");
    EXPECT_EQ(desktop.Calls(), expected);
  }
}

TEST(ShortcutActions, WindowsFoundByTheNamesGiven) {
  FakeDesktopPort desktop;
  NotingInput input{desktop};
  NotingClock clock{desktop};
  FakeProgramFolder folder;
  Shared<uint8_t> toolEngaged;
  desktop.AddWindow(5, "otherScreen", "");
  desktop.AddWindow(6, "Frame", "Other Title");
  desktop.SetForeground(5);
  ShortcutActions actions{desktop, input, clock, folder, toolEngaged,
                          DrawingProgram{"otherScreen", "Other Title", "x"}};

  actions.RunShortcutAction(24);
  desktop.RemoveWindow(5);
  actions.RunShortcutAction(24);
  EXPECT_EQ(desktop.Calls(), (Trace{"find class otherScreen", kFront, kCtrlDown, kUDown, kUUp, kCtrlUp, kSleep,
                                    "find class otherScreen", "find title Other Title", kSleep, "post 6 2034 24 0"}));
}

}  // namespace
}  // namespace qvx
