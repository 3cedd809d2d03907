// The registry source against the real key: the test fills HKLM\Software\QVX_Server with reg.exe,
// as the settings program would, and reads it back through the server's own source.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings_loader.h"
#include "platform/settings_source.h"

namespace qvx {
namespace {

const std::string kKeyPath = "HKLM\\Software\\QVX_Server";

// Runs reg.exe with `arguments` in a registry view (the 32-bit one, where the settings program
// writes); true when it exits with 0.
bool RunReg(const std::string& arguments, const char* view = "/reg:32") {
  std::string commandLine = "reg.exe " + arguments + " " + view;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process)) {
    return false;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 1;
  ::GetExitCodeProcess(process.hProcess, &exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return exitCode == 0;
}

bool AddValue(const std::string& name, const std::string& type, const std::string& data) {
  return RunReg("add \"" + kKeyPath + "\" /v \"" + name + "\" /t " + type + " /d \"" + data + "\" /f");
}

std::string HexOf(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

class RegistrySettingsSource : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    RunReg("delete \"" + kKeyPath + "\" /f");  // a key left by an earlier run
    const std::string fills199(199, 's');
    const std::string fills200(200, 't');
    filled_ = AddValue("TouchMode", "REG_DWORD", "1") && AddValue("Negative", "REG_DWORD", "4294967295") &&
              AddValue("RightClick", "REG_DWORD", "0") && AddValue("DoubleClick_Speedvalue", "REG_DWORD", "700") &&
              AddValue("BoardModel", "REG_SZ", "QX 78") && AddValue("DevicePath", "REG_SZ", "\\\\.\\pipe\\qvx-test") &&
              AddValue("Fits199", "REG_SZ", fills199) && AddValue("Terminated200", "REG_SZ", fills200) &&
              AddValue("Unterminated200", "REG_BINARY", HexOf(fills200)) &&
              AddValue("Unterminated201", "REG_BINARY", HexOf(fills200 + "u")) &&
              AddValue("EmbeddedNul", "REG_BINARY", HexOf(std::string("ab\0cd", 5))) &&
              AddValue("Qword", "REG_QWORD", "42") && AddValue("FourChars", "REG_SZ", "abc") &&
              AddValue("TwoBytes", "REG_BINARY", "0102");
  }
  static void TearDownTestSuite() { RunReg("delete \"" + kKeyPath + "\" /f"); }

  void SetUp() override {
    if (!filled_) GTEST_SKIP() << "reg.exe could not write " << kKeyPath << " (on Windows this needs an administrator)";
    ASSERT_TRUE(source_->Open(kSettingsSubKey));
  }
  void TearDown() override { source_->Close(); }

  static bool filled_;
  std::unique_ptr<SettingsSource> source_ = MakeSystemSettingsSource();
};

bool RegistrySettingsSource::filled_ = false;

TEST_F(RegistrySettingsSource, ReadsFourByteValuesOfAnyType) {
  const struct {
    const char* name;
    bool read;
    int32_t value;
  } cases[] = {
      {"TouchMode", true, 1},
      {"Negative", true, -1},
      {"FourChars", true, 0x00636261},  // "abc" and its terminator: four bytes, taken as they are
      {"Qword", false, 0},
      {"TwoBytes", false, 0},
      {"BoardModel", false, 0},
      {"Missing", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t out = 12345;
    EXPECT_EQ(source_->ReadDword(c.name, out), c.read);
    EXPECT_EQ(out, c.read ? c.value : 12345);
  }
}

TEST_F(RegistrySettingsSource, ReadsStringsThatFitTheBuffer) {
  const struct {
    const char* name;
    bool read;
    std::string value;
  } cases[] = {
      {"BoardModel", true, "QX 78"},
      {"Fits199", true, std::string(199, 's')},
      {"Unterminated200", true, std::string(200, 't')},
      {"EmbeddedNul", true, "ab"},
      {"Terminated200", false, ""},  // 200 characters and the terminator: 201 bytes
      {"Unterminated201", false, ""},
      {"Missing", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "unchanged";
    EXPECT_EQ(source_->ReadString(c.name, out), c.read);
    EXPECT_EQ(out, c.read ? c.value : "unchanged");
  }
}

TEST_F(RegistrySettingsSource, AMissingKeyDoesNotOpen) {
  const auto other = MakeSystemSettingsSource();
  EXPECT_FALSE(other->Open("Software\\QVX_Server\\Absent"));
}

TEST_F(RegistrySettingsSource, TheKeyOfThe64BitViewIsNotRead) {
  const std::string only64 = kKeyPath + "\\Only64";
  ASSERT_TRUE(RunReg("add \"" + only64 + "\" /v TouchMode /t REG_DWORD /d 2 /f", "/reg:64"));
  const auto other = MakeSystemSettingsSource();
  EXPECT_FALSE(other->Open("Software\\QVX_Server\\Only64"));
  RunReg("delete \"" + only64 + "\" /f", "/reg:64");
}

class RecordingInput final : public InputPort {
 public:
  void SendMouse(uint32_t, int32_t, int32_t) override {}
  void SendKey(uint8_t, uint8_t, uint32_t) override {}
  uint32_t GetDoubleClickTime() override { return 500; }
  void SetDoubleClickTime(uint32_t ms) override { times.push_back(ms); }
  std::vector<uint32_t> times;
};

TEST_F(RegistrySettingsSource, LoadSettingsReadsTheKey) {
  source_->Close();
  ServerSettings settings;
  RecordingInput input;
  EXPECT_EQ(LoadSettings(settings, *source_, input), 1);
  EXPECT_EQ(settings.TouchMode, 1);
  EXPECT_EQ(settings.RightClickDisabled, 1);
  EXPECT_EQ(settings.BoardModel, "QX 78");
  EXPECT_EQ(settings.DevicePath, "\\\\.\\pipe\\qvx-test");
  EXPECT_EQ(settings.StartWhiteboard, 1);  // not in the key
  EXPECT_EQ(input.times, (std::vector<uint32_t>{700}));
  ASSERT_TRUE(source_->Open(kSettingsSubKey));  // for TearDown
}

}  // namespace
}  // namespace qvx
