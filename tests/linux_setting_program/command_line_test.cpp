// qvx_server_setting without a window: the options, the listing, and assignments that are written
// all together or not at all (the file then unchanged byte for byte), through the real program too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ini_settings_writer.h"
#include "platform/profile_storage.h"
#include "support/temp_folder.h"
#include "server_notifier_linux.h"
#include "setting_command_line.h"
#include "settings/profile_file.h"

namespace qvx {
namespace {

using test::ReadFile;
using test::WriteFile;

constexpr const char* kStored = "[Other]\r\nkept=yes\r\n[QVX_Server]\r\nRightClick=1\r\nDevicePath=/dev/board\r\n";

class CommandLine : public ::testing::Test {
 protected:
  CliOutcome Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"--settings", path};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ParsedSettingOptions parsed = ParseSettingOptions(all);
    EXPECT_TRUE(parsed.options) << parsed.error;
    if (!parsed.options) return {};
    const std::unique_ptr<SettingsSource> source = MakeSettingsSourceFromFile(SystemProfileStorage(), path);
    IniSettingsWriter writer(SystemProfileStorage(), path);
    LockFileNotifier notifier(folder / "qvx_server.lock");  // no server runs
    return RunSettingCommand(*parsed.options, *source, writer, notifier, WhySettingsCannotBeListed(path));
  }

  test::TempFolder folder;
  std::string path = folder / "QVX_Server.ini";
};

TEST_F(CommandLine, ListsEveryValueWithItsDefault) {
  WriteFile(path, kStored);
  const CliOutcome outcome = Run({"--list"});
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_NE(outcome.out.find("\nRightClick = 1 (default 1)\n"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("\nTouchMode = 2 (default 2, not set)\n"), std::string::npos);
  EXPECT_NE(outcome.out.find("\nDevicePath = \"/dev/board\" (default \"\")\n"), std::string::npos);
}

TEST_F(CommandLine, WritesTheAssignmentsAndSaysNoServerRuns) {
  WriteFile(path, kStored);
  const CliOutcome outcome = Run({"--set", "RightClick=0", "RightClick_Delayvalue=1500"});
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("The server is not running"), std::string::npos) << outcome.out;
  const ProfileFile file(ReadFile(path));
  EXPECT_EQ(file.Find("QVX_Server", "RightClick"), "0");
  EXPECT_EQ(file.Find("QVX_Server", "RightClick_Delayvalue"), "1500");
  EXPECT_EQ(file.Find("Other", "kept"), "yes");
}

struct Bad {
  const char* case_;
  std::string assignment;
  const char* file;  // the file's text
  mode_t mode;
  int exitStatus;
  const char* message;
};

class CommandLineRefuses : public CommandLine, public ::testing::WithParamInterface<Bad> {};

TEST_P(CommandLineRefuses, WithAClearMessageAndTheFileUnchanged) {
  const Bad& bad = GetParam();
  WriteFile(path, bad.file);
  ::chmod(path.c_str(), bad.mode);
  // Together with a good one, which must not be written either.
  const CliOutcome outcome = Run({"--set", "TouchMode=1", bad.assignment});
  EXPECT_EQ(outcome.exitStatus, bad.exitStatus);
  EXPECT_NE(outcome.err.find(bad.message), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("othing was changed"), std::string::npos) << outcome.err;
  EXPECT_EQ(ReadFile(path), bad.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRefuses,
    ::testing::Values(
        Bad{"OutOfRange", "RightClick_Delayvalue=5", kStored, 0644, 2,
            "RightClick_Delayvalue: Enter a number from 200 to 10000."},
        Bad{"NotANumber", "RightClick_Areavalue=abc", kStored, 0644, 2, "RightClick_Areavalue: Enter a whole number."},
        Bad{"NotASwitch", "RightClick=2", kStored, 0644, 2, "RightClick: Enter 0 (off) or 1 (on)."},
        Bad{"TooLong", "DevicePath=" + std::string(300, 'a'), kStored, 0644, 2,
            "DevicePath: At most 199 bytes; this has 300."},
        Bad{"NoSuchSetting", "Colour=3", kStored, 0644, 2, "there is no setting named \"Colour\""},
        Bad{"HeldOnly", "ZoomSize=5", kStored, 0644, 2, "ZoomSize: This value is kept as it is"},
        Bad{"InvalidIni", "RightClick=0", "[QVX_Server]\nRightClick=1\nnot a key line\n", 0644, 1,
            "cannot be rewritten: line 3"},
        Bad{"ReadOnlyFile", "RightClick=0", kStored, 0444, 1, "is read-only"}),
    [](const ::testing::TestParamInfo<Bad>& param) { return std::string(param.param.case_); });

// A file that is there but cannot be read is not listed as the defaults it would seem to hold.
TEST_F(CommandLine, ListingAFileThatCannotBeReadSaysSo) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* message;
  };
  const Case cases[] = {
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, ": it is a folder"},
      {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, ": not a regular file"},
      {"a binary file", [](const std::string& p) { WriteFile(p, std::string("\x7F" "ELF\0\0\x01", 7)); },
       ": line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(path);
    c.make(path);
    const CliOutcome outcome = Run({"--list"});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("cannot read the settings file " + path + c.message), std::string::npos) << outcome.err;
  }
  std::filesystem::remove_all(path);
  EXPECT_EQ(Run({"--list"}).exitStatus, 0);  // a missing file holds the defaults
}

TEST(SettingOptions, BadUsageIsTold) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--colour"}, "unknown option --colour"},
      {{"--settings"}, "--settings needs a value"},
      {{"--set"}, "--set needs NAME=VALUE"},
      {{"--set", "--list"}, "--set needs NAME=VALUE"},
      {{"--list", "--set", "RightClick=0"}, "cannot be used together"},
  };
  for (const auto& [arguments, error] : cases) {
    const ParsedSettingOptions parsed = ParseSettingOptions(arguments);
    EXPECT_FALSE(parsed.options) << arguments.front();
    EXPECT_NE(parsed.error.find(error), std::string::npos) << parsed.error;
  }
  const ParsedSettingOptions set = ParseSettingOptions({"--set", "A=1", "B=2", "--settings", "f.ini"});
  ASSERT_TRUE(set.options);
  EXPECT_EQ(set.options->assignments, (std::vector<std::string>{"A=1", "B=2"}));
  EXPECT_EQ(set.options->settingsFile, "f.ini");
}

struct Ran {
  int status = -1;
  std::string out;
};

// The program itself with no display, its standard error joined to its output.
Ran RunProgram(const std::string& arguments) {
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(QVX_SETTING_PROGRAM) + " " + arguments + " 2>&1";
  Ran ran;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return ran;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) ran.out.append(chunk, n);
  const int status = ::pclose(pipe);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

TEST(SettingProgram, ExplainsItselfListsWithoutADisplayAndRefusesBadUsage) {
  const Ran help = RunProgram("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: qvx_server_setting", 0), 0u) << help.out;
  const Ran version = RunProgram("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("qvx_server_setting ", 0), 0u) << version.out;
  const Ran bad = RunProgram("--colour");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.out.find("usage: qvx_server_setting"), std::string::npos);
  EXPECT_NE(bad.out.find("qvx_server_setting: unknown option --colour"), std::string::npos) << bad.out;

  test::TempFolder folder;
  WriteFile(folder / "QVX_Server.ini", kStored);
  const Ran listed = RunProgram("--settings " + (folder / "QVX_Server.ini"));
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out.rfind("BoardModel = ", 0), 0u) << listed.out;
  EXPECT_NE(listed.out.find("\nRightClick = 1 (default 1)\n"), std::string::npos) << listed.out;
  const Ran refused = RunProgram("--settings " + (folder / "QVX_Server.ini") + " --set RightClick=7");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(ReadFile(folder / "QVX_Server.ini"), kStored);
}

}  // namespace
}  // namespace qvx
