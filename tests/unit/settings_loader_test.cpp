#include "settings/settings_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "../tools/replay/memory_settings_source.h"
#include "platform/profile_storage.h"
#include "support/temp_folder.h"

#if !defined(_WIN32)
#include <signal.h>
#include <stdlib.h>

#include "platform/linux/ini_settings_source.h"
#include "platform/linux/reload_signal.h"
#include "support/scoped_environment.h"
#endif

namespace qvx {
namespace {

using Log = std::vector<std::string>;
using Field = Shared<int32_t> ServerSettings::*;

constexpr int32_t kSystemDoubleClickMs = 530;

// The key as a map of typed values; every call lands in the shared log.
class FakeSource final : public SettingsSource {
 public:
  explicit FakeSource(Log& log) : log_(log) {}
  bool Open(const char* subKey) override {
    log_.push_back(std::string("open ") + subKey);
    return exists;
  }
  void Close() override { log_.push_back("close"); }
  bool ReadDword(const char* name, int32_t& out) override {
    log_.push_back(name);
    const auto it = values.find(name);
    if (it == values.end() || !std::holds_alternative<int32_t>(it->second)) return false;
    out = std::get<int32_t>(it->second);
    return true;
  }
  bool ReadString(const char* name, std::string& out) override {
    log_.push_back(name);
    const auto it = values.find(name);
    if (it == values.end() || !std::holds_alternative<std::string>(it->second)) return false;
    out = std::get<std::string>(it->second);
    return true;
  }

  bool exists = true;
  std::map<std::string, std::variant<int32_t, std::string>> values;

 private:
  Log& log_;
};

class FakeInput final : public InputPort {
 public:
  explicit FakeInput(Log& log) : log_(log) {}
  void SendMouse(uint32_t, int32_t, int32_t) override {}
  void SendKey(uint8_t, uint8_t, uint32_t) override {}
  uint32_t GetDoubleClickTime() override { return kSystemDoubleClickMs; }
  void SetDoubleClickTime(uint32_t ms) override {
    times.push_back(ms);
    log_.push_back("SetDoubleClickTime " + std::to_string(ms));
  }
  std::vector<uint32_t> times;

 private:
  Log& log_;
};

// Every field with its value name, so a misspelt name or a swapped field shows as one row.
struct NamedField {
  const char* name;
  Field field;
};
const NamedField kNumberFields[] = {
    {"TouchMode", &ServerSettings::TouchMode},
    {"StartWhiteboard", &ServerSettings::StartWhiteboard},
    {"HideMouse", &ServerSettings::HideMouse},
    {"DoubleClick", &ServerSettings::DoubleClick},
    {"TouchDelay", &ServerSettings::TouchDelay},
    {"DragDelay", &ServerSettings::DragDelay},
    {"FalseTouch", &ServerSettings::FalseTouch},
    {"RightClick_Delayvalue", &ServerSettings::RightClick_Delayvalue},
    {"RightClick_Areavalue", &ServerSettings::RightClick_Areavalue},
    {"DoubleClick_Speedvalue", &ServerSettings::DoubleClick_Speedvalue},
    {"DoubleClick_Areavalue", &ServerSettings::DoubleClick_Areavalue},
    {"TouchDelay_Delayvalue", &ServerSettings::TouchDelay_Delayvalue},
    {"TouchDelay_Areavalue", &ServerSettings::TouchDelay_Areavalue},
    {"DragDelay_Delayvalue", &ServerSettings::DragDelay_Delayvalue},
    {"EnterCount", &ServerSettings::EnterCount},
    {"LeaveCount", &ServerSettings::LeaveCount},
    {"ZoomSize", &ServerSettings::ZoomSize},
    {"EraserSize", &ServerSettings::EraserSize},
    {"FreeMoveSize", &ServerSettings::FreeMoveSize},
};

std::vector<int32_t> Numbers(const ServerSettings& s) {
  std::vector<int32_t> numbers;
  for (const NamedField& f : kNumberFields) numbers.push_back(s.*f.field);
  numbers.push_back(s.RightClickDisabled);
  return numbers;
}

std::vector<std::string> Texts(const ServerSettings& s) {
  return {s.BoardModel, s.BoardSize, s.Board_SN_NO, s.DevicePath};
}

class LoadSettingsTest : public testing::Test {
 protected:
  int Load() { return LoadSettings(settings, source, input); }

  Log log;
  FakeSource source{log};
  FakeInput input{log};
  ServerSettings settings{kSystemDoubleClickMs};
};

TEST_F(LoadSettingsTest, WithoutTheKeyNothingChanges) {
  source.exists = false;
  source.values["TouchMode"] = 1;
  const ServerSettings defaults{kSystemDoubleClickMs};
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(Numbers(settings), Numbers(defaults));
  EXPECT_EQ(Texts(settings), Texts(defaults));
  EXPECT_EQ(settings.RightClickDisabled, 1);  // no derivation either
  EXPECT_TRUE(input.times.empty());
  EXPECT_EQ(log, (Log{"open Software\\QVX_Server"}));  // nothing read, nothing to close
}

TEST_F(LoadSettingsTest, EveryValueReachesItsOwnField) {
  int32_t value = 100;
  for (const NamedField& f : kNumberFields) source.values[f.name] = value++;
  source.values["BoardModel"] = std::string("model");
  source.values["BoardSize"] = std::string("78 inch");
  source.values["Board_SN_NO"] = std::string("SN-1");
  source.values["DevicePath"] = std::string("/run/qvx/board.sock");

  EXPECT_EQ(Load(), 1);
  value = 100;
  for (const NamedField& f : kNumberFields) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(settings.*f.field, value++);
  }
  EXPECT_EQ(Texts(settings), (std::vector<std::string>{"model", "78 inch", "SN-1", "/run/qvx/board.sock"}));
}

TEST_F(LoadSettingsTest, ReadsInOrderAndSetsTheDoubleClickTimeBeforeTheRest) {
  source.values["DoubleClick_Speedvalue"] = 700;
  Load();
  const Log expected = {
      "open Software\\QVX_Server", "BoardModel", "BoardSize", "Board_SN_NO", "TouchMode", "StartWhiteboard",
      "HideMouse", "RightClick", "DoubleClick", "TouchDelay", "DragDelay", "FalseTouch",
      "RightClick_Delayvalue", "RightClick_Areavalue", "DoubleClick_Speedvalue", "SetDoubleClickTime 700",
      "DoubleClick_Areavalue", "TouchDelay_Delayvalue", "TouchDelay_Areavalue", "DragDelay_Delayvalue",
      "EnterCount", "LeaveCount", "ZoomSize", "EraserSize", "FreeMoveSize", "DevicePath", "close"};
  EXPECT_EQ(log, expected);
}

TEST_F(LoadSettingsTest, RightClickIsInvertedAndAMissingValueMeansOn) {
  struct Case {
    std::optional<int32_t> registry;
    int32_t before;
    int32_t expected;
  };
  const Case cases[] = {
      {std::nullopt, 1, 0}, {std::nullopt, 0, 0}, {0, 0, 1}, {0, 1, 1},
      {1, 1, 0},            {5, 1, 0},            {-1, 1, 0}, {std::numeric_limits<int32_t>::min(), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "RightClick " << (c.registry ? std::to_string(*c.registry) : "missing")
                                    << ", field before " << c.before);
    source.values.erase("RightClick");
    if (c.registry) source.values["RightClick"] = *c.registry;
    settings.RightClickDisabled = c.before;
    Load();
    EXPECT_EQ(settings.RightClickDisabled, c.expected);
    Load();  // a reload reads the same value the same way: nothing flips
    EXPECT_EQ(settings.RightClickDisabled, c.expected);
  }
}

TEST_F(LoadSettingsTest, RightClickOfTheWrongTypeCountsAsMissing) {
  source.values["RightClick"] = std::string("0");
  Load();
  EXPECT_EQ(settings.RightClickDisabled, 0);
}

TEST_F(LoadSettingsTest, DoubleClickTimeIsSetAtEveryLoad) {
  source.values["DoubleClick_Speedvalue"] = 700;
  Load();
  Load();
  EXPECT_EQ(input.times, (std::vector<uint32_t>{700, 700}));
  EXPECT_EQ(settings.DoubleClick_Speedvalue, 700);

  // Without the value the field keeps what it held, and the system gets that.
  source.values.erase("DoubleClick_Speedvalue");
  Load();
  EXPECT_EQ(input.times.back(), 700u);
}

TEST_F(LoadSettingsTest, DoubleClickTimeIsPassedOnUnchecked) {
  const struct {
    int32_t value;
    uint32_t passed;
  } cases[] = {{0, 0}, {-1, 0xFFFFFFFFu}, {std::numeric_limits<int32_t>::max(), 0x7FFFFFFFu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    source.values["DoubleClick_Speedvalue"] = c.value;
    Load();
    EXPECT_EQ(settings.DoubleClick_Speedvalue, c.value);
    EXPECT_EQ(input.times.back(), c.passed);
  }
}

TEST_F(LoadSettingsTest, FreshDefaultsGoToTheSystemWhenTheValueIsMissing) {
  Load();
  EXPECT_EQ(input.times, (std::vector<uint32_t>{kSystemDoubleClickMs}));
}

TEST_F(LoadSettingsTest, AMissingValueKeepsThePreviousOneOnReload) {
  source.values["TouchMode"] = 1;
  source.values["EraserSize"] = 20;
  source.values["BoardModel"] = std::string("first");
  Load();
  source.values.clear();
  source.values["EraserSize"] = std::string("not a number");
  source.values["BoardModel"] = 7;
  Load();
  EXPECT_EQ(settings.TouchMode, 1);
  EXPECT_EQ(settings.EraserSize, 20);
  EXPECT_EQ(settings.BoardModel, "first");
  EXPECT_EQ(settings.StartWhiteboard, 1);  // still its default
}

TEST_F(LoadSettingsTest, ValuesAreStoredWithoutClamping) {
  source.values["StartWhiteboard"] = 0;
  source.values["TouchMode"] = 99;
  source.values["RightClick_Delayvalue"] = 0;
  source.values["RightClick_Areavalue"] = -4;
  source.values["ZoomSize"] = std::numeric_limits<int32_t>::max();
  source.values["FreeMoveSize"] = std::numeric_limits<int32_t>::min();
  Load();
  EXPECT_EQ(settings.StartWhiteboard, 0);
  EXPECT_EQ(settings.TouchMode, 99);
  EXPECT_EQ(settings.RightClick_Delayvalue, 0);
  EXPECT_EQ(settings.RightClick_Areavalue, -4);
  EXPECT_EQ(settings.ZoomSize, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(settings.FreeMoveSize, std::numeric_limits<int32_t>::min());
}

using test::TempFolder;

TEST(SettingsFile, StandsForTheKey) {
  TempFolder folder;
  const std::string path = folder.Write("QVX_Server.ini",
                                        "[Other]\r\nTouchMode=7\r\n"
                                        "[qvx_server]\r\n"
                                        "touchmode = 1\r\n"
                                        "RightClick=0\r\n"
                                        "BoardModel = QX-78 \r\n"
                                        "DoubleClick_Speedvalue=650\r\n"
                                        "DevicePath=/srv/board.sock");
  const auto source = MakeSettingsSourceFromFile(SystemProfileStorage(), path);
  Log log;
  FakeInput input(log);
  ServerSettings settings(kSystemDoubleClickMs);
  EXPECT_EQ(LoadSettings(settings, *source, input), 1);
  EXPECT_EQ(settings.TouchMode, 1);
  EXPECT_EQ(settings.RightClickDisabled, 1);
  EXPECT_EQ(settings.BoardModel, "QX-78");
  EXPECT_EQ(settings.DevicePath, "/srv/board.sock");
  EXPECT_EQ(input.times, (std::vector<uint32_t>{650}));
}

TEST(SettingsFile, WithoutTheFileThereIsNoKey) {
  TempFolder folder;
  for (const std::string& path : {folder.path() + "/absent.ini", folder.path(), std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(MakeSettingsSourceFromFile(SystemProfileStorage(), path)->Open(kSettingsSubKey));
  }
}

TEST(SettingsFile, AReloadReadsTheFileAgain) {
  TempFolder folder;
  const std::string path = folder.Write("s.ini", "[QVX_Server]\nStartWhiteboard=1\n");
  const auto source = MakeSettingsSourceFromFile(SystemProfileStorage(), path);
  Log log;
  FakeInput input(log);
  ServerSettings settings;
  LoadSettings(settings, *source, input);
  folder.Write("s.ini", "[QVX_Server]\nStartWhiteboard=0\n");
  LoadSettings(settings, *source, input);
  EXPECT_EQ(settings.StartWhiteboard, 0);
}

struct DwordText {
  const char* text;
  std::optional<int32_t> dword;
};
const DwordText kDwordTexts[] = {
    {"42", 42},
    {"-7", -7},
    {"+7", 7},
    {"007", 7},
    {"-0", 0},
    {"2147483647", std::numeric_limits<int32_t>::max()},
    {"-2147483648", std::numeric_limits<int32_t>::min()},
    {"4294967295", -1},  // the same four bytes as a DWORD written unsigned
    {"+4294967295", -1},
    {"4294967296", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999999", std::nullopt},
    {"0x10", std::nullopt},
    {"12abc", std::nullopt},
    {"1 2", std::nullopt},
    {"1.5", std::nullopt},
    {"1e3", std::nullopt},
    {"", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"+-5", std::nullopt},
    {"-+5", std::nullopt},
    {"--5", std::nullopt},
    {"++5", std::nullopt},
    {"abc", std::nullopt},
};

TEST(SettingsFile, NumbersAreDecimal32BitTextAndAnythingElseIsMissing) {
  std::vector<DwordText> cases(std::begin(kDwordTexts), std::end(kDwordTexts));
  cases.push_back({"  12  ", 12});  // the file's blanks, not the number's
  TempFolder folder;
  for (const DwordText& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const auto source =
        MakeSettingsSourceFromFile(SystemProfileStorage(), folder.Write("n.ini", std::string("[QVX_Server]\nV=") + c.text));
    ASSERT_TRUE(source->Open(kSettingsSubKey));
    int32_t out = 12345;
    EXPECT_EQ(source->ReadDword("V", out), c.dword.has_value());
    EXPECT_EQ(out, c.dword.value_or(12345));
    std::string text = "unchanged";
    EXPECT_TRUE(source->ReadString("V", text));  // a number is text too
    source->Close();
  }
}

// The file and the replay's setting statements read a DWORD through the one parser.
TEST(SettingsFile, EveryTextSourceReadsADwordAlike) {
  for (const DwordText& c : kDwordTexts) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(ParseDword(c.text), c.dword);
    replay::MemorySettingsSource memory(nullptr);
    memory.Set("V", c.text);
    ASSERT_TRUE(memory.Open(kSettingsSubKey));
    int32_t out = 12345;
    EXPECT_EQ(memory.ReadDword("V", out), c.dword.has_value());
    EXPECT_EQ(out, c.dword.value_or(12345));
    memory.Close();
  }
  for (const char* padded : {" 12", "12 ", "\t12"}) EXPECT_EQ(ParseDword(padded), std::nullopt) << padded;
}

TEST(SettingsFile, StringsLongerThanTheBufferAreNotRead) {
  TempFolder folder;
  const std::string fits(kSettingsStringBytes, 'a');
  const std::string tooLong(kSettingsStringBytes + 1, 'b');
  const auto source = MakeSettingsSourceFromFile(SystemProfileStorage(), 
      folder.Write("s.ini", "[QVX_Server]\nFits=" + fits + "\nTooLong=" + tooLong + "\nEmpty=\n"));
  ASSERT_TRUE(source->Open(kSettingsSubKey));
  std::string out = "unchanged";
  EXPECT_FALSE(source->ReadString("TooLong", out));
  EXPECT_EQ(out, "unchanged");
  EXPECT_FALSE(source->ReadString("Missing", out));
  EXPECT_EQ(out, "unchanged");
  EXPECT_TRUE(source->ReadString("Fits", out));
  EXPECT_EQ(out, fits);
  EXPECT_TRUE(source->ReadString("Empty", out));
  EXPECT_EQ(out, "");
}

TEST(SettingsFile, AFileWithoutTheSectionIsAKeyWithoutValues) {
  TempFolder folder;
  const auto source =
      MakeSettingsSourceFromFile(SystemProfileStorage(), folder.Write("s.ini", "TouchMode=1\n[Elsewhere]\nTouchMode=1\n"));
  Log log;
  FakeInput input(log);
  ServerSettings settings;
  EXPECT_EQ(LoadSettings(settings, *source, input), 1);
  EXPECT_EQ(settings.TouchMode, 2);
  EXPECT_EQ(settings.RightClickDisabled, 0);
}

#if !defined(_WIN32)

using test::ScopedEnvironment;

TEST(LinuxSettingsFile, CandidatesFollowTheXdgFolders) {
  struct Case {
    const char* what;
    const char* configHome;
    const char* home;
    const char* configDirs;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"defaults", nullptr, "/home/u", nullptr, {"/home/u/.config/qvx/k.ini", "/etc/xdg/qvx/k.ini"}},
      {"both set", "/cfg", "/home/u", "/a:/b", {"/cfg/qvx/k.ini", "/a/qvx/k.ini", "/b/qvx/k.ini"}},
      {"empty means unset", "", "/home/u", "", {"/home/u/.config/qvx/k.ini", "/etc/xdg/qvx/k.ini"}},
      {"relative folders ignored", "cfg", "/home/u", "rel::/b:", {"/home/u/.config/qvx/k.ini", "/b/qvx/k.ini"}},
      {"no home", nullptr, nullptr, "/a", {"/a/qvx/k.ini"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment env;
    env.Set("XDG_CONFIG_HOME", c.configHome);
    env.Set("HOME", c.home);
    env.Set("XDG_CONFIG_DIRS", c.configDirs);
    EXPECT_EQ(SettingsFileCandidates("k.ini"), c.expected);
  }
}

TEST(LinuxSettingsFile, TheFirstFileFoundStandsForTheKey) {
  TempFolder folder;
  ScopedEnvironment env;
  env.Set("XDG_CONFIG_HOME", (folder.path() + "/home").c_str());
  env.Set("XDG_CONFIG_DIRS", (folder.path() + "/sys1:" + folder.path() + "/sys2").c_str());
  const auto source = MakeSystemSettingsSource();
  EXPECT_EQ(LocateSettingsFile("QVX_Server.ini"), "");
  EXPECT_FALSE(source->Open(kSettingsSubKey));

  const std::string second = folder.Write("sys2/qvx/QVX_Server.ini", "[QVX_Server]\nTouchMode=12\n");
  EXPECT_EQ(LocateSettingsFile("QVX_Server.ini"), second);
  const std::string first = folder.Write("sys1/qvx/QVX_Server.ini", "[QVX_Server]\nTouchMode=11\n");
  EXPECT_EQ(LocateSettingsFile("QVX_Server.ini"), first);
  // The user's file wins even when it lacks the value: it is the whole key.
  const std::string user = folder.Write("home/qvx/QVX_Server.ini", "[QVX_Server]\nHideMouse=1\n");
  EXPECT_EQ(LocateSettingsFile("QVX_Server.ini"), user);

  ASSERT_TRUE(source->Open(kSettingsSubKey));
  int32_t touchMode = 2;
  int32_t hideMouse = 0;
  EXPECT_FALSE(source->ReadDword("TouchMode", touchMode));
  EXPECT_TRUE(source->ReadDword("HideMouse", hideMouse));
  EXPECT_EQ(hideMouse, 1);
  source->Close();
}

TEST(ReloadSignal, SighupRequestsOneReload) {
  ASSERT_TRUE(InstallReloadSignalHandler());
  TakeReloadRequest();  // whatever came before this test
  EXPECT_FALSE(TakeReloadRequest());
  ASSERT_EQ(::raise(SIGHUP), 0);
  ASSERT_EQ(::raise(SIGHUP), 0);
  EXPECT_TRUE(TakeReloadRequest());
  EXPECT_FALSE(TakeReloadRequest());
  ASSERT_EQ(::raise(SIGHUP), 0);
  EXPECT_TRUE(TakeReloadRequest());
}

#endif

}  // namespace
}  // namespace qvx
