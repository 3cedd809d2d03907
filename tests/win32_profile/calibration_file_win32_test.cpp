// The calibration file on Windows, in the real documents folder (under Wine a folder of the test's
// private home): a save makes the folder and a file that the platform's own profile functions read
// key for key as ours do, a language the platform writes into it survives the next save, and the
// storage's whole-file replacement never rewrites a file in place, even one it may not replace, and
// leaves no temporary file: a save removes those that a writer killed mid-save left behind.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calibration/calibration_store.h"
#include "support/one_screen.h"
#include "platform/documents_folder.h"
#include "platform/profile_storage.h"
#include "platform_cache.h"
#include "settings/profile_file.h"

namespace qvx {
namespace {

class NoMessages final : public MessageBoxPort {
 public:
  void ShowMessage(const UiText& text) override { shown.push_back(text.bytes); }
  std::vector<std::string> shown;
};

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  return names;
}

// The names of the temporary files a save of qvx.cfg may use: its own ("qvx.cfg.tmp-PID-N") and the
// one as long as the path.
std::vector<std::string> Temporaries(const std::vector<std::string>& names) {
  std::vector<std::string> found;
  for (const std::string& name : names) {
    if (name.rfind("qvx.cfg.tmp-", 0) == 0 || name == "qvx.cf~") found.push_back(name);
  }
  return found;
}

void Touch(const std::string& path) {
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  ::CloseHandle(file);
}

bool Present(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A process of this test's program, started suspended so it never runs a test; ended on request or
// at the end. Its handle stays open, so its id names no other process while the test runs.
class ChildProcess {
 public:
  ChildProcess() {
    char self[MAX_PATH];
    const DWORD n = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = "\"" + std::string(self, n) + "\" --gtest_list_tests";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    started_ = n > 0 && n < MAX_PATH &&
               ::CreateProcessA(self, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                                &startup, &info_);
  }
  ~ChildProcess() {
    if (!started_) return;
    End();
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return started_; }
  DWORD id() const { return info_.dwProcessId; }
  void End() {
    ::TerminateProcess(info_.hProcess, 0);
    ::WaitForSingleObject(info_.hProcess, INFINITE);
  }

 private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

CalibrationData Calibrated() {
  CalibrationData c;
  c.ScreenX = 1024;
  c.ScreenY = 768;
  c.OffsetX = -1234.5678;
  c.PX = 65.918994140625;
  c.PY = 147.0;
  c.CheckX = 12.5;
  c.NPos = 3;
  c.RightX = 895;
  c.AD = 7;
  return c;
}

class CalibrationFileWin32 : public testing::Test {
 protected:
  void SetUp() override {
    const std::optional<std::string> documents = DocumentsFolder();
    ASSERT_TRUE(documents.has_value());
    place_ = CalibrationFileInDocuments(documents, SystemPathRules());
    ASSERT_FALSE(place_.path.empty());
    RemoveFolder();
  }
  void TearDown() override { RemoveFolder(); }

  void RemoveFolder() {
    for (const std::string& name : FolderNames(place_.folder)) {
      const std::string path = place_.folder + "\\" + name;
      ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!::DeleteFileA(path.c_str())) ::RemoveDirectoryA(path.c_str());
    }
    ::RemoveDirectoryA(place_.folder.c_str());
  }

  std::string Native(const char* section, const char* key) {
    char buffer[ProfileFile::kValueBufferBytes];
    const DWORD n = ::GetPrivateProfileStringA(section, key, "(missing)", buffer, sizeof(buffer), place_.path.c_str());
    return std::string(buffer, n);
  }

  CalibrationFilePlace place_;
  NoMessages messages_;
  const BuiltInLanguage language_;
};

TEST_F(CalibrationFileWin32, TheDocumentsFolderIsAnExistingFolder) {
  const std::optional<std::string> documents = DocumentsFolder();
  ASSERT_TRUE(documents.has_value());
  const DWORD attributes = ::GetFileAttributesA(documents->c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(documents->back(), '\\');
}

TEST_F(CalibrationFileWin32, TheSavedFileIsReadByThePlatformAsByUs) {
  CalibrationStore store(SystemProfileStorage(), place_, messages_, language_);
  ServerSettings settings;
  settings.RightClickDisabled = 1;
  ASSERT_TRUE(store.Save(Calibrated(), settings));
  MarkChanged(place_.path);
  EXPECT_EQ(FolderNames(place_.folder), std::vector<std::string>{"qvx.cfg"});  // no temporary file left

  const ProfileStorage::FileText text = SystemProfileStorage().Read(place_.path);
  ASSERT_EQ(text.status, ProfileStorage::ReadStatus::Ok);
  const ProfileFile ours(text.bytes);
  for (const char* key : {"LenX", "LenY", "ScreenX", "ScreenY", "OffsetX", "OffsetY", "PX", "PY", "CheckX", "CheckY",
                          "NPos", "LeftX", "RightX", "Top", "Bottom", "AD"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Native("CheckPointData", key), ours.ReadString("CheckPointData", key, "(missing)"));
  }
  EXPECT_EQ(Native("CheckPointData", "PX"), "659189.941406");
  EXPECT_EQ(Native("Setting", "RightClick"), "1");
  EXPECT_EQ(Native("Setting", "ShortCutKeys"), "0");

  // The language written by the platform's function stays through our next save.
  ASSERT_TRUE(::WritePrivateProfileStringA("Main", "Language", "1031", place_.path.c_str()));
  ASSERT_TRUE(store.Save(Calibrated(), settings));
  MarkChanged(place_.path);
  EXPECT_EQ(::GetPrivateProfileIntA("Main", "Language", 0, place_.path.c_str()), 1031u);

  CalibrationData loaded;
  loaded.ScreenX = 1024;
  ServerSettings loadedSettings;
  store.Load(loaded, loadedSettings, test::OneScreenOf(loaded));
  EXPECT_NEAR(loaded.PX, 65.918994140625, 1e-10);
  EXPECT_NEAR(loaded.OffsetX, -1234.5678, 1e-10);
  EXPECT_EQ(loaded.NPos.Load(), 3);
  EXPECT_EQ(loadedSettings.RightClickDisabled.Load(), 1);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(CalibrationFileWin32, AFileThatMayNotBeReplacedIsNeverRewrittenInPlace) {
  CalibrationStore store(SystemProfileStorage(), place_, messages_, language_);
  ServerSettings settings;
  ASSERT_TRUE(store.Save(Calibrated(), settings));
  const std::string before = SystemProfileStorage().Read(place_.path).bytes;

  // Held open by a reader that allows writing but not deleting: the move is refused for its whole
  // retry, and whatever the replacement then manages, the bytes never go into the file the reader
  // holds, and no temporary file of ours stays behind (the platform's replacement may keep a backup
  // of its own, named as it likes, while the reader holds the old file).
  HANDLE reader = ::CreateFileA(place_.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  CalibrationData changed = Calibrated();
  changed.AD = 9;
  const bool saved = store.Save(changed, settings);
  char seen[1024];
  DWORD n = 0;
  ASSERT_TRUE(::ReadFile(reader, seen, sizeof(seen), &n, nullptr));
  ::CloseHandle(reader);
  EXPECT_EQ(std::string(seen, n), before);
  EXPECT_EQ(ProfileFile(SystemProfileStorage().Read(place_.path).bytes).Find("CheckPointData", "AD"), saved ? "9" : "7");
  const std::vector<std::string> names = FolderNames(place_.folder);
  EXPECT_NE(std::find(names.begin(), names.end(), "qvx.cfg"), names.end());
  EXPECT_EQ(Temporaries(names), std::vector<std::string>{});
  // Once the reader has gone, the next save replaces the file.
  EXPECT_TRUE(store.Save(changed, settings));
  EXPECT_EQ(ProfileFile(SystemProfileStorage().Read(place_.path).bytes).Find("CheckPointData", "AD"), "9");

  // Read-only: neither way is allowed, and the file stays as it was.
  const std::string held = SystemProfileStorage().Read(place_.path).bytes;
  ASSERT_TRUE(::SetFileAttributesA(place_.path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(store.Save(Calibrated(), settings));
  EXPECT_EQ(SystemProfileStorage().Read(place_.path).bytes, held);
  EXPECT_EQ(Temporaries(FolderNames(place_.folder)), std::vector<std::string>{});
  EXPECT_NE(held, before);
}

// Temporary files left by writers killed between their write and the move: the next save removes
// those of qvx.cfg whose writer no longer runs (one that has ended, an id no process has, and this
// process's own, whose saves are over) and keeps everything else.
TEST_F(CalibrationFileWin32, ASaveRemovesTheTemporaryFilesOfWritersThatAreGone) {
  CalibrationStore store(SystemProfileStorage(), place_, messages_, language_);
  ServerSettings settings;
  ASSERT_TRUE(store.Save(Calibrated(), settings));
  ChildProcess running;
  ChildProcess ended;
  ASSERT_TRUE(running.started() && ended.started());
  ended.End();
  const std::string gone = std::to_string(ended.id());
  const std::string self = std::to_string(::GetCurrentProcessId());
  const std::string folder = place_.folder + "\\";
  const std::string stale[] = {"qvx.cfg.tmp-" + gone + "-0", "qvx.cfg.tmp-" + gone + "-17",
                               "qvx.cfg.tmp-4294967292-1",  // beyond any id the system hands out
                               "qvx.cfg.tmp-" + self + "-9"};
  const std::string kept[] = {
      "qvx.cfg.tmp-" + std::to_string(running.id()) + "-3",  // a save of another copy that runs now
      "notes.cfg.tmp-" + gone + "-0",                          // another file's
      "qvx.cfg.tmp-" + gone,                                   // not a name we give
      "qvx.cfg.tmp-x-1",
      "qvx.cfg.tmp-" + gone + "-1.bak",
      "qvx.cfg.tmp--1",
      "qvx.cf~",  // the name as long as the path names no writer
  };
  for (const std::string& name : stale) Touch(folder + name);
  for (const std::string& name : kept) Touch(folder + name);
  const std::string folderOfOurName = folder + "qvx.cfg.tmp-" + gone + "-2";
  ASSERT_TRUE(::CreateDirectoryA(folderOfOurName.c_str(), nullptr));

  ASSERT_TRUE(store.Save(Calibrated(), settings));
  for (const std::string& name : stale) EXPECT_FALSE(Present(folder + name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(Present(folder + name)) << name;
  EXPECT_TRUE(Present(folderOfOurName));
  std::vector<std::string> left = Temporaries(FolderNames(place_.folder));
  std::sort(left.begin(), left.end());
  std::vector<std::string> want = {"qvx.cf~", "qvx.cfg.tmp-" + gone, "qvx.cfg.tmp-" + gone + "-1.bak",
                                   "qvx.cfg.tmp-" + gone + "-2", "qvx.cfg.tmp-" + std::to_string(running.id()) + "-3",
                                   "qvx.cfg.tmp--1", "qvx.cfg.tmp-x-1"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);  // and the save's own temporary file is gone with its move

  // Once the other copy has ended too, its file goes with the next save.
  running.End();
  ASSERT_TRUE(store.Save(Calibrated(), settings));
  EXPECT_FALSE(Present(folder + kept[0]));
}

// A path that fills the platform's limit leaves no room for the longer temporary name: the save
// then uses the name as long as the path, and still leaves nothing behind.
TEST(ProfileStorageWin32, APathAtTheLengthLimitIsStillReplaced) {
  char temp[MAX_PATH];
  const DWORD n = ::GetTempPathA(sizeof(temp), temp);
  ASSERT_GT(n, 0u);
  std::string folder = std::string(temp, n) + "qvx-deep-" + std::to_string(::GetCurrentProcessId());
  // A folder may take at most MAX_PATH - 12 characters; the file's name fills the rest to 259.
  folder.append(MAX_PATH - 12 - folder.size(), 'd');
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr)) << ::GetLastError();
  const std::string path = folder + "\\" + std::string(MAX_PATH - 1 - folder.size() - 1, 'f');
  ASSERT_EQ(path.size(), 259u);
  for (const char* text : {"[Main]\r\nLanguage=1031\r\n", "[Main]\r\nLanguage=2052\r\n"}) {
    ASSERT_TRUE(SystemProfileStorage().Update(path, [text](std::string_view) { return std::string(text); }));
    EXPECT_EQ(SystemProfileStorage().Read(path).bytes, text);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{path.substr(folder.size() + 1)});
  }
  ::DeleteFileA(path.c_str());
  ::RemoveDirectoryA(folder.c_str());
}

}  // namespace
}  // namespace qvx
