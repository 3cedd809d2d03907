// The platform's profile files on Linux: a save (and the start-up) removes the temporary files that
// saves killed before their rename left beside the file, and only those; a save never follows a link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/server_application.h"
#include "calibration/calibration_store.h"
#include "platform/documents_folder.h"
#include "support/one_screen.h"
#include "platform/message_box.h"
#include "platform/process_port.h"
#include "platform/profile_storage.h"
#include "platform/program_folder.h"
#include "settings/language_text.h"
#include "support/temp_folder.h"

namespace qvx {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path) { std::ofstream(path) << "partial"; }

TEST(LinuxProfileStorage, ASaveRemovesWhatKilledSavesLeftAndNothingElse) {
  const test::TempFolder temp;
  const fs::path folder = temp.path();
  const fs::path file = folder / "qvx.cfg";
  // A pid beyond any the kernel hands out: its writer is gone.
  const std::string gone = "4194399";
  const std::string alive = std::to_string(::getppid());
  const fs::path stale[] = {folder / ("qvx.cfg.tmp-" + gone + "-0"), folder / ("qvx.cfg.tmp-" + gone + "-17")};
  const fs::path kept[] = {
      folder / ("qvx.cfg.tmp-" + alive + "-3"),   // a save of another program that runs now
      folder / ("notes.cfg.tmp-" + gone + "-0"),  // another file's
      folder / ("qvx.cfg.tmp-" + gone),           // not a name we give
      folder / "qvx.cfg.tmp-x-1",
  };
  for (const fs::path& p : stale) Touch(p);
  for (const fs::path& p : kept) Touch(p);

  ASSERT_TRUE(SystemProfileStorage().Update(file.string(), [](std::string_view) { return std::string("[Main]\r\n"); }));
  for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
  for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  int temporaries = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().rfind("qvx.cfg.tmp-" + std::to_string(::getpid()), 0) == 0) ++temporaries;
  }
  EXPECT_EQ(temporaries, 0);  // the save's own is gone with its rename
}

class NoMessages final : public MessageBoxPort {
 public:
  void ShowMessage(const UiText&) override {}
};

// The PX the file holds, as the next start would load it.
double StoredPx(CalibrationStore& store) {
  CalibrationData loaded;
  loaded.ScreenX = 1024;
  ServerSettings settings;
  store.Load(loaded, settings, test::OneScreenOf(loaded));
  return loaded.PX.Load();
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The calibration file changed under the running program: each save copes with what it finds.
TEST(LinuxProfileStorage, TheCalibrationFileChangedWhileTheProgramRuns) {
  const test::TempFolder temp;
  const fs::path folder = temp.path();
  const fs::path file = folder / "qvx.cfg";
  NoMessages messages;
  const BuiltInLanguage language;
  CalibrationStore store(SystemProfileStorage(), CalibrationFileAt(file.string()), messages, language);
  CalibrationData calibration;
  calibration.ScreenX = 1024;
  calibration.ScreenY = 768;
  calibration.PX = 2.5;
  const ServerSettings settings;
  ASSERT_TRUE(store.Save(calibration, settings));

  // Deleted: the next save makes it again.
  fs::remove(file);
  EXPECT_TRUE(store.Save(calibration, settings));
  EXPECT_EQ(StoredPx(store), 2.5);

  // Filled with 10 000-character values: the load keeps finite numbers, the next save a clean file.
  {
    std::ofstream out(file, std::ios::binary);
    out << "[CheckPointData]\r\nScreenX=1024\r\nPX=" << std::string(10'000, '9') << "\r\nOffsetX="
        << std::string(10'000, '-') << "\r\n[Main]\r\nLanguage=" << std::string(10'000, 'x') << "\r\n";
  }
  CalibrationData loaded;
  loaded.ScreenX = 1024;
  ServerSettings loadedSettings;
  store.Load(loaded, loadedSettings, test::OneScreenOf(loaded));
  EXPECT_TRUE(std::isfinite(loaded.PX.Load()));
  EXPECT_TRUE(std::isfinite(loaded.OffsetX.Load()));
  EXPECT_TRUE(store.Save(calibration, settings));
  EXPECT_EQ(StoredPx(store), 2.5);
  EXPECT_NE(Contents(file).find("Language=" + std::string(10'000, 'x')), std::string::npos);  // not ours: kept

  // Replaced by a folder: no save, and the folder stays as it is.
  fs::remove(file);
  fs::create_directory(file);
  Touch(file / "inside");
  EXPECT_FALSE(store.Save(calibration, settings));
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_TRUE(fs::exists(file / "inside"));
  fs::remove_all(file);

  // Made read-only: left as it is (root may write anything, so only for a user).
  ASSERT_TRUE(store.Save(calibration, settings));
  if (::geteuid() != 0) {
    fs::permissions(file, fs::perms::owner_read);
    const std::string before = Contents(file);
    calibration.PX = 3.5;
    EXPECT_FALSE(store.Save(calibration, settings));
    EXPECT_EQ(Contents(file), before);
  }
}

// A fresh account has no documents folder: the first save makes it and the calibration's folder,
// private to the user, and keeps the file. A save that cannot write says why.
TEST(LinuxProfileStorage, ASaveMakesTheMissingDocumentsFolderAndSaysWhyItFailed) {
  const test::TempFolder home;
  const fs::path documents = fs::path(home.path()) / "Documents";
  NoMessages messages;
  const BuiltInLanguage language;
  CalibrationStore store(SystemProfileStorage(), CalibrationFileInDocuments(documents.string(), SystemPathRules()),
                         messages, language);
  CalibrationData calibration;
  calibration.PX = 2.5;
  const ServerSettings settings;
  ASSERT_TRUE(store.Save(calibration, settings));
  EXPECT_TRUE(fs::is_regular_file(documents / "Velmora Files" / "qvx.cfg"));
  for (const fs::path& folder : {documents, documents / "Velmora Files"}) {
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
  EXPECT_TRUE(store.SaveFailureMessage().bytes.empty());

  // A folder in the way that is a file: the save fails, and the message names the file and why.
  const fs::path blocked = fs::path(home.path()) / "blocked";
  Touch(blocked);
  CalibrationStore failing(SystemProfileStorage(), CalibrationFileAt((blocked / "qvx.cfg").string()), messages,
                           language);
  EXPECT_FALSE(failing.Save(calibration, settings));
  EXPECT_EQ(failing.SaveFailureMessage().bytes,
            "Calibration could not be saved: " + (blocked / "qvx.cfg").string() + ": its folder does not exist");
  // A read-only folder, where the rights hold (not for root).
  if (::geteuid() != 0) {
    const fs::path readOnly = fs::path(home.path()) / "read-only";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    CalibrationStore refused(SystemProfileStorage(), CalibrationFileAt((readOnly / "qvx.cfg").string()), messages,
                             language);
    EXPECT_FALSE(refused.Save(calibration, settings));
    EXPECT_NE(refused.SaveFailureMessage().bytes.find("permission denied"), std::string::npos);
    fs::permissions(readOnly, fs::perms::owner_all);
  }
}

// Where the documents folder is shared, another user may put a link or a file of theirs in place of
// the calibration file: a save then fails with the reason, and changes neither the link, its target,
// nor the other user's file.
TEST(LinuxProfileStorage, ASaveNeverFollowsALinkNorReplacesAnotherUsersFile) {
  const test::TempFolder temp;
  const fs::path folder = temp.path();
  const fs::path file = folder / "qvx.cfg";
  const fs::path target = folder / "ssh_config";
  const std::string kept = "Host *\n";
  test::WriteFile(target.string(), kept);
  NoMessages messages;
  const BuiltInLanguage language;
  CalibrationStore store(SystemProfileStorage(), CalibrationFileAt(file.string()), messages, language);
  CalibrationData calibration;
  const ServerSettings settings;
  const auto saveFails = [&](const std::string& reason) {
    const ProfileStorage::Outcome outcome =
        SystemProfileStorage().Update(file.string(), [](std::string_view) { return std::string("[Setting]\r\n"); });
    EXPECT_FALSE(outcome);
    EXPECT_EQ(outcome.why, reason);
    EXPECT_FALSE(store.Save(calibration, settings));
    int temporaries = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
      if (e.path().filename().string().rfind("qvx.cfg.tmp-", 0) == 0) ++temporaries;
    }
    EXPECT_EQ(temporaries, 0);
  };

  fs::create_symlink(target, file);
  saveFails("it is a symbolic link");
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(fs::read_symlink(file), target);
  EXPECT_EQ(Contents(target), kept);

  fs::remove(file);
  fs::create_symlink(folder / "none", file);  // dangling: a save must not make its target
  saveFails("it is a symbolic link");
  EXPECT_FALSE(fs::exists(folder / "none"));

  // Only root can give a file to another user.
  if (::geteuid() == 0) {
    fs::remove(file);
    test::WriteFile(file.string(), kept);
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    saveFails("it belongs to another user");
    EXPECT_EQ(Contents(file), kept);
  }
}

class ClaimOnly final : public ProcessPort {
 public:
  explicit ClaimOnly(InstanceClaim::Result result) : result_(result) {}
  void RaisePriority() override {}
  InstanceClaim ClaimSingleInstance() override { return {result_, {}}; }
  uint16_t UserDefaultLanguageId() override { return 1033; }
  [[noreturn]] void ExitNow(int) override { std::abort(); }

 private:
  InstanceClaim::Result result_;
};

// The start-up of the one copy removes what a save killed mid-way left, before any save; a second
// copy leaves it, as a save of the first may be under way.
TEST(LinuxProfileStorage, TheOneCopyRemovesLeftoversAtStartUp) {
  const test::TempFolder temp;
  const fs::path stale = fs::path(temp.path()) / "qvx.cfg.tmp-4194399-2";
  const CalibrationFilePlace place = CalibrationFileAt((fs::path(temp.path()) / "qvx.cfg").string());
  for (const InstanceClaim::Result result : {InstanceClaim::Result::AnotherCopyRuns, InstanceClaim::Result::Claimed}) {
    Touch(stale);
    ClaimOnly process(result);
    ServerApplication application(
        ApplicationPorts{SystemProfileStorage(), place, SystemProgramFolder(), process, SystemPathRules()});
    EXPECT_EQ(application.InitInstance().result, result);
    EXPECT_EQ(fs::exists(stale), result != InstanceClaim::Result::Claimed);
  }
}

}  // namespace
}  // namespace qvx
