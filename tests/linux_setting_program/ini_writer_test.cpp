// The Linux settings writer: the server's INI file replaced whole through the profile storage, what it
// does not know kept, and every refusal leaving the file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ini_settings_writer.h"
#include "support/temp_folder.h"
#include "support/scoped_environment.h"
#include "settings/profile_file.h"
#include "settings/setting_table.h"

namespace qvx {
namespace {

using test::InodeOf;
using test::ReadFile;
using test::WriteFile;

SettingChange Number(const char* name, int32_t value) { return {FindSettingRow(name), value, {}}; }
SettingChange Text(const char* name, std::string value) { return {FindSettingRow(name), 0, std::move(value)}; }

class IniWriter : public ::testing::Test {
 protected:
  SettingsWriter::Result Write(const std::vector<SettingChange>& changes) {
    IniSettingsWriter writer(SystemProfileStorage(), path);
    return writer.Write(changes);
  }
  std::optional<std::string> Stored(const char* section, const char* key) {
    return ProfileFile(ReadFile(path)).Find(section, key);
  }

  test::TempFolder folder;
  std::string path = folder / "QVX_Server.ini";
};

TEST_F(IniWriter, KeepsWhatItDoesNotKnowAndReplacesTheFileWithItsPermissions) {
  WriteFile(path, "; the technician's note\n[Other]\nx=1\n[QVX_Server]\nFoo=bar\nRightClick=1\nTouchMode=1\n");
  ::chmod(path.c_str(), 0640);
  const ino_t before = InodeOf(path);
  const SettingsWriter::Result result = Write({Number("RightClick", 0), Text("DevicePath", "/dev/board"),
                                               Number("RightClick_Delayvalue", -7)});
  ASSERT_EQ(result.status, SettingsWriter::Status::Written) << result.detail;
  EXPECT_NE(InodeOf(path), before);  // a new file renamed over the old, never written in place
  EXPECT_EQ(Stored("QVX_Server", "RightClick"), "0");
  EXPECT_EQ(Stored("QVX_Server", "DevicePath"), "/dev/board");
  EXPECT_EQ(Stored("QVX_Server", "RightClick_Delayvalue"), "-7");
  EXPECT_EQ(Stored("QVX_Server", "Foo"), "bar");
  EXPECT_EQ(Stored("QVX_Server", "TouchMode"), "1");
  EXPECT_EQ(Stored("Other", "x"), "1");
  EXPECT_NE(ReadFile(path).find("; the technician's note"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);  // no temporary left
}

// The technician's layout stays: a rewrite changes the lines of the values it writes, no other.
TEST_F(IniWriter, KeepsTheFilesBlankLines) {
  WriteFile(path, "; note\r\n\r\n[Other]\r\nx=1\r\n\r\n[QVX_Server]\r\nRightClick=1\r\n\r\nTouchMode=1\r\n\r\n");
  ASSERT_EQ(Write({Number("RightClick", 0), Number("DragDelay", 1)}).status, SettingsWriter::Status::Written);
  EXPECT_EQ(ReadFile(path),
            "; note\r\n\r\n[Other]\r\nx=1\r\n\r\n[QVX_Server]\r\nRightClick=0\r\n\r\nTouchMode=1\r\nDragDelay=1\r\n\r\n");
}

TEST_F(IniWriter, AMissingFileIsMadeWithItsFolders) {
  path = folder / "config/qvx/QVX_Server.ini";
  ASSERT_EQ(Write({Number("RightClick", 0)}).status, SettingsWriter::Status::Written);
  EXPECT_EQ(Stored("QVX_Server", "RightClick"), "0");
}

TEST_F(IniWriter, AValueTheFileHoldsAlreadyLeavesItUntouched) {
  WriteFile(path, "[QVX_Server]\nRightClick=0\n");
  const ino_t before = InodeOf(path);
  ASSERT_EQ(Write({Number("RightClick", 0)}).status, SettingsWriter::Status::Written);
  EXPECT_EQ(InodeOf(path), before);
  EXPECT_EQ(ReadFile(path), "[QVX_Server]\nRightClick=0\n");
}

struct Refusal {
  const char* name;
  std::string content;
  mode_t mode;            // 0: a folder at the path
  const char* detail;     // a part of the reason
};

class IniWriterRefuses : public IniWriter, public ::testing::WithParamInterface<Refusal> {};

TEST_P(IniWriterRefuses, WithTheReasonAndTheFileAsItWas) {
  const Refusal& refusal = GetParam();
  if (refusal.mode == 0) {
    std::filesystem::create_directory(path);
  } else {
    WriteFile(path, refusal.content);
    ::chmod(path.c_str(), refusal.mode);
  }
  const ino_t before = InodeOf(path);
  const SettingsWriter::Result result = Write({Number("RightClick", 0)});
  EXPECT_EQ(result.status, SettingsWriter::Status::Refused);
  EXPECT_NE(result.detail.find(refusal.detail), std::string::npos) << result.detail;
  EXPECT_NE(result.detail.find(path), std::string::npos) << result.detail;
  EXPECT_EQ(InodeOf(path), before);
  if (refusal.mode == 0) {
    EXPECT_TRUE(std::filesystem::is_directory(path));
  } else {
    EXPECT_EQ(ReadFile(path), refusal.content);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriterRefuses,
    ::testing::Values(
        Refusal{"NotAnIniFile", "[QVX_Server]\nRightClick=1\nthis is no key\n", 0644, "line 3"},
        Refusal{"BinaryBytes", std::string("[QVX_Server]\nRightClick=1\n\0\x01\x02", 29), 0644, "line"},
        Refusal{"ReadOnly", "[QVX_Server]\nRightClick=1\n", 0444, "is read-only"},
        Refusal{"AFolder", "", 0, "is a folder"}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

TEST_F(IniWriter, AFolderThatCannotBeWrittenIsRefused) {
  const std::string locked = folder / "locked";
  std::filesystem::create_directory(locked);
  ::chmod(locked.c_str(), 0555);
  path = locked + "/QVX_Server.ini";
  if (::access(locked.c_str(), W_OK) == 0) GTEST_SKIP() << "root may write any folder";
  const SettingsWriter::Result result = Write({Number("RightClick", 0)});
  EXPECT_EQ(result.status, SettingsWriter::Status::Refused);
  EXPECT_NE(result.detail.find("may not be written"), std::string::npos) << result.detail;
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace qvx

namespace qvx {
namespace {

// Which file is edited: the named one, else the file of the server that started the program, else
// the server's search path.
TEST(SettingsFileToEdit, FollowsTheServersOwnFileWhenItWasNamed) {
  test::ScopedEnvironment environment;
  environment.Set("XDG_CONFIG_HOME", "/home/teacher/.config");
  environment.Set("XDG_CONFIG_DIRS", "/nonexistent-qvx-dir");
  environment.Set("QVX_SETTINGS_FILE", "/srv/class/server.ini");
  EXPECT_EQ(SettingsFileToEdit("/srv/named.ini"), "/srv/named.ini");
  EXPECT_EQ(SettingsFileToEdit(""), "/srv/class/server.ini");
  environment.Set("QVX_SETTINGS_FILE", "relative.ini");  // never a path that depends on where it runs
  EXPECT_EQ(SettingsFileToEdit(""), "/home/teacher/.config/qvx/QVX_Server.ini");
  environment.Set("QVX_SETTINGS_FILE", nullptr);
  EXPECT_EQ(SettingsFileToEdit(""), "/home/teacher/.config/qvx/QVX_Server.ini");
}

}  // namespace
}  // namespace qvx
