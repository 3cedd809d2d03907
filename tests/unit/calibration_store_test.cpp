#include "calibration/calibration_store.h"
#include "support/one_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "settings/profile_file.h"
#include "support/memory_profile_storage.h"
#include "support/temp_folder.h"

#if !defined(_WIN32)
#include "support/scoped_environment.h"
#endif

namespace qvx {
namespace {

using namespace std::string_literals;

class RecordingMessages final : public MessageBoxPort {
 public:
  void ShowMessage(const UiText& text) override { shown.push_back(text.bytes); }
  std::vector<std::string> shown;
};

class GermanLanguage final : public LanguageText {
 public:
  UiText GetLangText(const char* key, const char* defaultText) const override {
    return std::string(key) == "0" ? "Neu kalibrieren!" : defaultText;
  }
};

constexpr PathRules kLinuxRules{'/', 4095};
const std::string kDocuments = "/home/u/Documents";
const std::string kFolder = kDocuments + "/Velmora Files";
const std::string kPath = kFolder + "/qvx.cfg";

// The record as the dialog's initialisation leaves it before the load, on a screen of w x h.
CalibrationData StartUp(int32_t width, int32_t height) {
  CalibrationData c;
  c.ScreenX = width;
  c.ScreenY = height;
  return c;
}

// Settings as the registry left them: right click disabled, so that a load that sets 0 shows.
ServerSettings FromRegistry() {
  ServerSettings s;
  s.RightClickDisabled = 1;
  s.HideMouse = 0;
  return s;
}

CalibrationData Calibrated() {
  CalibrationData c = StartUp(1024, 768);
  c.OffsetX = -1234.5678;
  c.OffsetY = 0.25;
  c.PX = 65.918994140625;
  c.PY = 147.0;
  c.CheckX = 12.5;
  c.CheckY = 7.25;
  c.NPos = 3;
  c.LeftX = 1;
  c.RightX = 895;
  c.Top = 2;
  c.Bottom = 447;
  c.AD = 7;
  return c;
}

void ExpectSameRecord(const CalibrationData& actual, const CalibrationData& expected) {
  EXPECT_EQ(actual.ScreenX.Load(), expected.ScreenX.Load());
  EXPECT_EQ(actual.ScreenY.Load(), expected.ScreenY.Load());
  EXPECT_EQ(actual.LenX.Load(), expected.LenX.Load());
  EXPECT_EQ(actual.LenY.Load(), expected.LenY.Load());
  EXPECT_NEAR(actual.OffsetX, expected.OffsetX, 1e-10);
  EXPECT_NEAR(actual.OffsetY, expected.OffsetY, 1e-10);
  EXPECT_NEAR(actual.PX, expected.PX, 1e-10);
  EXPECT_NEAR(actual.PY, expected.PY, 1e-10);
  EXPECT_NEAR(actual.CheckX, expected.CheckX, 5e-7);  // six decimals, not scaled
  EXPECT_NEAR(actual.CheckY, expected.CheckY, 5e-7);
  EXPECT_EQ(actual.NPos.Load(), expected.NPos.Load());
  EXPECT_EQ(actual.LeftX.Load(), expected.LeftX.Load());
  EXPECT_EQ(actual.RightX.Load(), expected.RightX.Load());
  EXPECT_EQ(actual.Top.Load(), expected.Top.Load());
  EXPECT_EQ(actual.Bottom.Load(), expected.Bottom.Load());
  EXPECT_EQ(actual.AD.Load(), expected.AD.Load());
}

void ExpectFinite(const CalibrationData& c) {
  for (const double v :
       {c.OffsetX.Load(), c.OffsetY.Load(), c.PX.Load(), c.PY.Load(), c.CheckX.Load(), c.CheckY.Load()}) {
    EXPECT_TRUE(std::isfinite(v)) << v;
  }
}

class CalibrationStoreTest : public testing::Test {
 protected:
  void SetUp() override { storage_.folders = {"/home", "/home/u", kDocuments}; }

  CalibrationStore Store(CalibrationFilePlace place, const LanguageText& language) {
    return CalibrationStore(storage_, std::move(place), messages_, language, [this] { ++saves_; });
  }
  CalibrationStore Store() { return Store(CalibrationFileInDocuments(kDocuments, kLinuxRules), builtIn_); }

  // Loads `file` (as the whole calibration file) on a screen of w x h.
  CalibrationData LoadFile(const std::string& file, ServerSettings& settings, int32_t width = 1024,
                           int32_t height = 768) {
    storage_.files[kPath] = file;
    CalibrationData c = StartUp(width, height);
    Store().Load(c, settings, test::OneScreenOf(c));
    return c;
  }

  test::MemoryProfileStorage storage_{'/'};
  RecordingMessages messages_;
  BuiltInLanguage builtIn_;
  int saves_ = 0;
};

TEST_F(CalibrationStoreTest, ANewFileHoldsEveryKeyInItsOrderAndFormat) {
  ServerSettings settings = FromRegistry();
  settings.HideMouse = 1;
  EXPECT_TRUE(Store().Save(Calibrated(), settings));
  EXPECT_EQ(storage_.files[kPath],
            "[CheckPointData]\r\nLenX=896\r\nLenY=448\r\nScreenX=1024\r\nScreenY=768\r\n"
            "OffsetX=-12345678.000000\r\nOffsetY=2500.000000\r\nPX=659189.941406\r\nPY=1470000.000000\r\n"
            "CheckX=12.500000\r\nCheckY=7.250000\r\nNPos=3\r\nLeftX=1\r\nRightX=895\r\nTop=2\r\nBottom=447\r\n"
            "AD=7\r\n[Setting]\r\nShortCutKeys=1\r\nRightClick=1\r\n");
  EXPECT_EQ(storage_.folders.count(kFolder), 1u);
  EXPECT_EQ(saves_, 1);
}

TEST_F(CalibrationStoreTest, SaveThenLoadRestoresTheRecord) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> offset(-1e5, 1e5);
  std::uniform_real_distribution<double> scale(0.01, 1000.0);
  for (int round = 0; round < 200; ++round) {
    CalibrationData saved = Calibrated();
    saved.OffsetX = offset(random);
    saved.OffsetY = offset(random);
    saved.PX = scale(random);
    saved.PY = -scale(random);
    saved.CheckX = offset(random);
    saved.NPos = static_cast<uint8_t>(1 + round % 8);
    ServerSettings settings = FromRegistry();
    settings.RightClickDisabled = round % 2;
    settings.HideMouse = 1;
    ASSERT_TRUE(Store().Save(saved, settings));

    ServerSettings loadedSettings = FromRegistry();
    loadedSettings.RightClickDisabled = 1 - round % 2;
    CalibrationData loaded = StartUp(1024, 768);
    Store().Load(loaded, loadedSettings, test::OneScreenOf(loaded));
    SCOPED_TRACE(round);
    ExpectSameRecord(loaded, saved);
    EXPECT_EQ(loadedSettings.RightClickDisabled.Load(), round % 2);
    EXPECT_EQ(loadedSettings.HideMouse.Load(), 0);  // stored, never restored
  }
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(CalibrationStoreTest, FirstStartWithoutAFile) {
  ServerSettings settings = FromRegistry();
  CalibrationData c = StartUp(1024, 768);
  Store().Load(c, settings, test::OneScreenOf(c));
  EXPECT_EQ(messages_.shown, std::vector<std::string>{"Setting be changed,Recalibrate!"});
  EXPECT_EQ(settings.RightClickDisabled.Load(), 0);
  EXPECT_TRUE(c.IsUncalibrated());
  ExpectSameRecord(c, StartUp(1024, 768));
  EXPECT_TRUE(storage_.files.empty());
  EXPECT_EQ(storage_.folders.count(kFolder), 0u);  // only a save creates the folder

  const GermanLanguage german;
  Store(CalibrationFileInDocuments(kDocuments, kLinuxRules), german).Load(c, settings, test::OneScreenOf(c));
  EXPECT_EQ(messages_.shown.back(), "Neu kalibrieren!");
}

TEST_F(CalibrationStoreTest, AResolutionChangeKeepsTheMapWhileOneSideMatches) {
  const struct {
    int32_t width, height;
    bool loaded;
  } cases[] = {{1024, 768, true}, {1280, 768, true}, {1024, 600, true}, {1280, 1024, false}, {768, 1024, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ServerSettings saving = FromRegistry();
    ASSERT_TRUE(Store().Save(Calibrated(), saving));  // saved on 1024 x 768, right click disabled
    messages_.shown.clear();

    ServerSettings settings;
    settings.RightClickDisabled = 0;
    CalibrationData loaded = StartUp(c.width, c.height);
    Store().Load(loaded, settings, test::OneScreenOf(loaded));
    if (c.loaded) {
      CalibrationData expected = Calibrated();
      expected.ScreenX = c.width;  // the screen size is never taken from the file
      expected.ScreenY = c.height;
      ExpectSameRecord(loaded, expected);
      EXPECT_TRUE(messages_.shown.empty());
    } else {
      ExpectSameRecord(loaded, StartUp(c.width, c.height));
      EXPECT_EQ(messages_.shown, std::vector<std::string>{"Setting be changed,Recalibrate!"});
    }
    EXPECT_EQ(settings.RightClickDisabled.Load(), 1);  // the flag follows the file either way
  }
}

TEST_F(CalibrationStoreTest, MissingKeysGiveTheFileFormatsDefaults) {
  ServerSettings settings = FromRegistry();
  const CalibrationData c = LoadFile("[CheckPointData]\nScreenX=1024\n", settings);
  EXPECT_EQ(c.LenX.Load(), 351);
  EXPECT_EQ(c.LenY.Load(), 223);
  EXPECT_DOUBLE_EQ(c.PX, 0.0001);
  EXPECT_DOUBLE_EQ(c.PY, 0.0001);
  EXPECT_EQ(c.NPos.Load(), 0);
  EXPECT_EQ(c.RightX.Load(), 287);
  EXPECT_EQ(c.Bottom.Load(), 223);
  EXPECT_EQ(c.OffsetX.Load(), 0.0);
  EXPECT_EQ(c.AD.Load(), 0);
}

TEST_F(CalibrationStoreTest, OrientationIsTruncatedAndKeepsItsLowByte) {
  const struct {
    const char* text;
    uint8_t expected;
  } cases[] = {{"3.9", 3}, {"260", 4}, {"-1", 255}, {"  2abc", 2}, {"-0.9", 0},
               // Not finite, or beyond what the truncation takes: the start-up value stays.
               {"1e20", 1}, {"nan", 1}, {"inf", 1}, {"-1e999", 1}, {"2147483648", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ServerSettings settings = FromRegistry();
    EXPECT_EQ(LoadFile("[CheckPointData]\nScreenX=1024\nNPos=" + std::string(c.text) + "\n", settings).NPos.Load(),
              c.expected);
  }
}

TEST_F(CalibrationStoreTest, OnlyTheRightClickFlagIsRestored) {
  const struct {
    const char* setting;
    int32_t hideMouse, rightClickDisabled;
  } cases[] = {{"ShortCutKeys=1\nRightClick=1\n", 0, 1},
               {"ShortCutKeys=1\n", 0, 0},
               {"RightClick=5\n", 0, 5},
               {"RightClick=99999999999\n", 0, 1}};  // beyond the field: as it was
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    ServerSettings settings = FromRegistry();
    LoadFile("[Setting]\n" + std::string(c.setting), settings);
    EXPECT_EQ(settings.HideMouse.Load(), c.hideMouse);
    EXPECT_EQ(settings.RightClickDisabled.Load(), c.rightClickDisabled);
  }
}

TEST_F(CalibrationStoreTest, BadFilesNeverPutANonFiniteNumberInTheRecordAndTheNextSaveIsClean) {
  std::mt19937 random(3);
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>(random() % 256));
  const std::string screen = "[CheckPointData]\r\nScreenX=1024\r\nScreenY=768\r\n";
  const std::string negative = screen + "LenX=-896\r\nPX=-659189.941406\r\nNPos=-3\r\nRightX=-1\r\nAD=-7\r\n";
  const auto everyReal = [&](const std::string& text) {
    std::string keys = screen;
    for (const char* key : {"OffsetX", "OffsetY", "PX", "PY", "CheckX", "CheckY"}) {
      keys += std::string(key) + "=" + text + "\r\n";
    }
    return keys;
  };
  // What keeps its start-up value: the whole record (the screen test fails), or the six doubles (the
  // file's numbers for them are not finite).
  enum class Kept { Nothing, Reals, Record };
  const struct {
    const char* what;
    std::string file;
    Kept kept;
  } cases[] = {
      {"empty", "", Kept::Record},
      {"binary", binary, Kept::Record},
      {"binary after the keys", screen + "PX=659189.941406\r\n" + binary, Kept::Nothing},
      {"truncated mid-line", screen + "LenX=896\r\nPX=65918", Kept::Nothing},
      {"truncated in a header", "[CheckPoi", Kept::Record},
      {"10000-character lines", screen + std::string(10000, 'z') + "\r\nLenX=" + std::string(10000, '7') + "\r\n" +
                                    std::string(10000, 'k') + "=1\r\nOffsetX=0." + std::string(9998, '0') + "1\r\n",
       Kept::Nothing},
      {"nan", everyReal("nan"), Kept::Reals},
      {"-nan", everyReal("-nan(0x1)"), Kept::Reals},
      {"inf", everyReal("inf"), Kept::Reals},
      {"-infinity", everyReal("-INFINITY"), Kept::Reals},
      {"1e999", everyReal("1e999"), Kept::Reals},
      {"hexadecimal overflow", everyReal("0x1p99999"), Kept::Reals},
      {"negative values", negative, Kept::Nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServerSettings settings = FromRegistry();
    const std::string file = "[Main]\r\nLanguage=1031\r\n" + c.file;
    const CalibrationData loaded = LoadFile(file, settings);
    ExpectFinite(loaded);
    const CalibrationData start = StartUp(1024, 768);
    if (c.kept == Kept::Record) ExpectSameRecord(loaded, start);
    if (c.kept == Kept::Reals) {
      EXPECT_EQ(loaded.OffsetX.Load(), start.OffsetX.Load());
      EXPECT_EQ(loaded.OffsetY.Load(), start.OffsetY.Load());
      EXPECT_EQ(loaded.PX.Load(), start.PX.Load());
      EXPECT_EQ(loaded.PY.Load(), start.PY.Load());
      EXPECT_EQ(loaded.CheckX.Load(), start.CheckX.Load());
      EXPECT_EQ(loaded.CheckY.Load(), start.CheckY.Load());
    }

    ASSERT_TRUE(Store().Save(loaded, settings));
    const ProfileFile saved(storage_.files[kPath]);
    EXPECT_EQ(saved.Find("Main", "Language"), "1031");
    ServerSettings reloadedSettings = FromRegistry();
    CalibrationData reloaded = StartUp(1024, 768);
    Store().Load(reloaded, reloadedSettings, test::OneScreenOf(reloaded));
    ExpectSameRecord(reloaded, loaded);
  }
  ServerSettings settings = FromRegistry();
  const CalibrationData c = LoadFile(negative, settings);
  EXPECT_EQ(c.LenX.Load(), -896);  // finite and within the field: taken as it is
  EXPECT_DOUBLE_EQ(c.PX, -65.9189941406);
  EXPECT_EQ(c.NPos.Load(), 253);
}

TEST_F(CalibrationStoreTest, ASaveKeepsWhatTheFileHoldsBeyondItsKeys) {
  storage_.folders.insert(kFolder);
  storage_.files[kPath] = "; written by hand\n[Main]\nLanguage=1031\n[CheckPointData]\nPX=1\nExtra=5\n[Other]\nx=y\n";
  ServerSettings settings = FromRegistry();
  ASSERT_TRUE(Store().Save(Calibrated(), settings));
  EXPECT_EQ(storage_.files[kPath],
            "; written by hand\r\n[Main]\r\nLanguage=1031\r\n[CheckPointData]\r\nPX=659189.941406\r\nExtra=5\r\n"
            "LenX=896\r\nLenY=448\r\nScreenX=1024\r\nScreenY=768\r\nOffsetX=-12345678.000000\r\n"
            "OffsetY=2500.000000\r\nPY=1470000.000000\r\nCheckX=12.500000\r\nCheckY=7.250000\r\nNPos=3\r\n"
            "LeftX=1\r\nRightX=895\r\nTop=2\r\nBottom=447\r\nAD=7\r\n[Other]\r\nx=y\r\n"
            "[Setting]\r\nShortCutKeys=0\r\nRightClick=1\r\n");
}

TEST_F(CalibrationStoreTest, WithoutADocumentsFolderNothingIsReadOrWritten) {
  const CalibrationFilePlace place = CalibrationFileInDocuments(std::nullopt, kLinuxRules);
  ServerSettings settings = FromRegistry();
  CalibrationData c = StartUp(1024, 768);
  Store(place, builtIn_).Load(c, settings, test::OneScreenOf(c));
  EXPECT_EQ(messages_.shown.size(), 1u);  // as for a missing file
  EXPECT_EQ(settings.RightClickDisabled.Load(), 0);
  EXPECT_FALSE(Store(place, builtIn_).Save(Calibrated(), settings));
  EXPECT_EQ(storage_.writes, 0);
  EXPECT_EQ(storage_.folders.size(), 3u);
  EXPECT_EQ(saves_, 0);
}

TEST_F(CalibrationStoreTest, ThePathIsBuiltWithThePlatformsSeparatorAndLimit) {
  const PathRules windows{'\\', 259};
  const CalibrationFilePlace place = CalibrationFileInDocuments("C:\\Users\\u\\Documents", windows);
  EXPECT_EQ(place.path, "C:\\Users\\u\\Documents\\Velmora Files\\qvx.cfg");
  EXPECT_EQ(place.folder, "C:\\Users\\u\\Documents\\Velmora Files");
  EXPECT_EQ(CalibrationFileInDocuments("D:\\", windows).path, "D:\\Velmora Files\\qvx.cfg");
  EXPECT_EQ(CalibrationFileInDocuments("/", kLinuxRules).path, "/Velmora Files/qvx.cfg");

  // "\Velmora Files\qvx.cfg" is 22 characters: a folder of 237 fills the 259 exactly.
  const std::string fits = "C:\\" + std::string(234, 'd');
  EXPECT_EQ(CalibrationFileInDocuments(fits, windows).path.size(), 259u);
  const CalibrationFilePlace tooLong = CalibrationFileInDocuments(fits + "d", windows);
  EXPECT_TRUE(tooLong.used);
  EXPECT_TRUE(tooLong.path.empty());
  EXPECT_TRUE(tooLong.folder.empty());
}

TEST_F(CalibrationStoreTest, NoFileMeansNoLoadAndNoSave) {
  for (const CalibrationFilePlace& place : {NoCalibrationFile(), CalibrationFileAt("")}) {
    ServerSettings settings = FromRegistry();
    CalibrationData c = Calibrated();
    Store(place, builtIn_).Load(c, settings, test::OneScreenOf(c));
    ExpectSameRecord(c, Calibrated());
    EXPECT_EQ(settings.RightClickDisabled.Load(), 1);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_FALSE(Store(place, builtIn_).Save(c, settings));
  }
  EXPECT_EQ(storage_.writes, 0);
  EXPECT_EQ(saves_, 0);
}

TEST_F(CalibrationStoreTest, AGivenFileIsUsedAsItIsAndEveryWriteIsReported) {
  storage_.folders.insert("/srv/cases");
  CalibrationStore store = Store(CalibrationFileAt("/srv/cases/replay.cfg"), builtIn_);
  ServerSettings settings = FromRegistry();
  EXPECT_TRUE(store.Save(Calibrated(), settings));
  EXPECT_TRUE(store.Save(Calibrated(), settings));
  EXPECT_EQ(saves_, 2);
  EXPECT_EQ(storage_.files.count("/srv/cases/replay.cfg"), 1u);

  CalibrationData loaded = StartUp(1024, 768);
  store.Load(loaded, settings, test::OneScreenOf(loaded));
  ExpectSameRecord(loaded, Calibrated());

  storage_.refuseWrites = true;
  EXPECT_FALSE(store.Save(Calibrated(), settings));
  EXPECT_EQ(saves_, 2);
  EXPECT_FALSE(Store(CalibrationFileAt("/srv/nowhere/replay.cfg"), builtIn_).Save(Calibrated(), settings));
  EXPECT_EQ(storage_.folders.count("/srv/nowhere"), 0u);  // a given file's folder is never made
}

TEST_F(CalibrationStoreTest, AFileThatCannotBeReadIsNeitherLoadedNorReplaced) {
  storage_.folders.insert(kFolder);
  storage_.files[kPath] = "[Main]\nLanguage=1031\n";
  storage_.unreadable.insert(kPath);
  ServerSettings settings = FromRegistry();
  CalibrationData c = StartUp(1024, 768);
  Store().Load(c, settings, test::OneScreenOf(c));
  EXPECT_EQ(messages_.shown.size(), 1u);
  EXPECT_FALSE(Store().Save(Calibrated(), settings));
  EXPECT_EQ(storage_.files[kPath], "[Main]\nLanguage=1031\n");
}

// Files in memory shared with other storages, each with a lock of its own. The first read of the
// file, a save's first step under the lock, runs `underLock` once: there a second save, through
// another storage over the same files, can take its turn while the first one waits.
class PreemptedStorage final : public ProfileStorage {
 public:
  explicit PreemptedStorage(std::map<std::string, std::string>& files) : files_(files) {}
  std::function<void()> underLock;

 protected:
  FileText ReadBytes(const std::string& path) override {
    if (underLock) std::exchange(underLock, nullptr)();
    const auto it = files_.find(path);
    if (it == files_.end()) return {ReadStatus::Missing, {}, {}};
    return {ReadStatus::Ok, it->second, {}};
  }
  Outcome ReplaceBytes(const std::string& path, std::string_view bytes) override {
    files_[path] = std::string(bytes);
    return {true, {}};
  }
  bool Exists(const std::string&) override { return true; }
  void MakeFolder(const std::string&) override {}

 private:
  std::map<std::string, std::string>& files_;
};

// A save that waits for the lock while the record changes and another save writes it must not put
// the values it began with back over the newer ones, nor mix the two.
TEST(CalibrationStoreSaves, ASaveThatWaitedForTheLockWritesTheRecordAsItIsWhenItGetsIt) {
  std::map<std::string, std::string> files;
  PreemptedStorage waiting(files);
  PreemptedStorage first(files);
  RecordingMessages messages;
  const BuiltInLanguage language;
  CalibrationStore waitingStore(waiting, CalibrationFileAt(kPath), messages, language);
  CalibrationStore firstStore(first, CalibrationFileAt(kPath), messages, language);

  CalibrationData record = Calibrated();
  ServerSettings settings = FromRegistry();
  CalibrationData newer = Calibrated();
  newer.LenX = 1000;
  newer.OffsetY = -3.0;
  newer.PX = 2.5;
  newer.NPos = 6;
  newer.AD = 9;
  waiting.underLock = [&] {
    record = newer;
    settings.RightClickDisabled = 0;
    EXPECT_TRUE(firstStore.Save(record, settings));
  };
  ASSERT_TRUE(waitingStore.Save(record, settings));
  EXPECT_FALSE(waiting.underLock);

  ServerSettings loadedSettings = FromRegistry();
  CalibrationData loaded = StartUp(1024, 768);
  firstStore.Load(loaded, loadedSettings, test::OneScreenOf(loaded));
  ExpectSameRecord(loaded, newer);
  EXPECT_EQ(loadedSettings.RightClickDisabled.Load(), 0);
}

// Two threads saving and a third writing the language, on real files: no save loses another's
// keys, and the language written last survives every save.
TEST(CalibrationStoreFiles, SavesFromEitherThreadAndALanguageWriteAreSerialised) {
  const test::TempFolder folder;
  const std::string path = folder / "qvx.cfg";
  RecordingMessages messages;
  const BuiltInLanguage language;
  CalibrationStore store(SystemProfileStorage(), CalibrationFileAt(path), messages, language);

  CalibrationData first = Calibrated();
  CalibrationData second = Calibrated();
  second.PX = 2.5;
  second.LenX = 1000;
  const ServerSettings settings = FromRegistry();
  constexpr int kRounds = 40;
  std::thread ui([&] {
    for (int i = 0; i < kRounds; ++i) store.Save(first, settings);
  });
  std::thread worker([&] {
    for (int i = 0; i < kRounds; ++i) store.Save(second, settings);
  });
  std::thread languageChoice([&] {
    PrivateProfile profile(SystemProfileStorage(), path);
    for (int i = 1; i <= kRounds; ++i) profile.WriteString("Main", "Language", std::to_string(i));
  });
  ui.join();
  worker.join();
  languageChoice.join();

  EXPECT_EQ(PrivateProfile(SystemProfileStorage(), path).ReadString("Main", "Language", ""), std::to_string(kRounds));
  ServerSettings loadedSettings = FromRegistry();
  CalibrationData loaded = StartUp(1024, 768);
  store.Load(loaded, loadedSettings, test::OneScreenOf(loaded));
  // One save's record, whole.
  ExpectSameRecord(loaded, loaded.LenX == 1000 ? second : first);
}

#if !defined(_WIN32)
using test::ScopedEnvironment;

TEST(DocumentsFolder, FollowsTheUserDirsFile) {
  const test::TempFolder folder;
  const std::string& root = folder.path();
  const std::string home = root + "/home";
  const std::string config = root + "/config";
  std::filesystem::create_directories(config);
  const struct {
    const char* what;
    std::optional<std::string> userDirs;
    std::string expected;
  } cases[] = {
      {"no user-dirs file", std::nullopt, home + "/Documents"},
      {"below the home folder", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home + "/Dokumente"},
      {"absolute, with a trailing slash", "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "/srv/docs"},
      {"blanks, comments and other folders",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR = \"$HOME/Docs\"\n",
       home + "/Docs"},
      {"escaped characters", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\" \\$1\"\n", home + "/My \"Docs\" $1"},
      {"the last valid line counts",
       "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\nXDG_DOCUMENTS_DIR=relative\n", home + "/B"},
      {"invalid lines only",
       "XDG_DOCUMENTS_DIR=\"docs\"\nXDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\nXDG_DOCUMENTS_DIR=\"/unclosed\n"
       "XDG_DOCUMENTS_DIRS=\"/other\"\n",
       home + "/Documents"},
  };
  ScopedEnvironment env;
  env.Set("HOME", home.c_str());
  env.Set("XDG_CONFIG_HOME", config.c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(config + "/user-dirs.dirs");
    if (c.userDirs) std::ofstream(config + "/user-dirs.dirs") << *c.userDirs;
    EXPECT_EQ(DocumentsFolder(), c.expected);
  }

  // Without XDG_CONFIG_HOME (or with a relative one) the file is under ~/.config.
  std::filesystem::create_directories(home + "/.config");
  std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/FromDotConfig\"\n";
  env.Set("XDG_CONFIG_HOME", "relative/config");
  EXPECT_EQ(DocumentsFolder(), home + "/FromDotConfig");
  env.Set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(DocumentsFolder(), home + "/FromDotConfig");

  env.Set("HOME", nullptr);
  EXPECT_EQ(DocumentsFolder(), std::nullopt);
  env.Set("HOME", "relative");
  EXPECT_EQ(DocumentsFolder(), std::nullopt);
}
#endif

}  // namespace
}  // namespace qvx
