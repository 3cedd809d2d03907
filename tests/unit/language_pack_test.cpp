#include "app/tray_menu.h"
#include "settings/language_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/language_ids.h"
#include "settings/profile_file.h"
#include "support/fake_program_folder.h"

namespace qvx {
namespace {

using test::FakeProgramFolder;
using test::MemoryProfileStorage;

const std::string kProgramFolder = "C:\\Program Files\\QVX";
const std::string kDocuments = "C:\\Users\\u\\Documents";
const std::string kConfigFolder = kDocuments + "\\Velmora Files";
const std::string kConfigFile = kConfigFolder + "\\qvx.cfg";

constexpr uint32_t kBuiltIn = LanguagePack::kBuiltInItemId;
constexpr uint32_t kFirstItem = kBuiltIn + 1;
constexpr uint32_t kCalibrate = 32773;

// The tray menu as the program defines it.
Menu Menu128() { return BuiltInTrayMenu(); }

// "text" for a popup with its items in braces, "id text" for a command, "*" for a radio check, "-" for
// a separator; a text in another encoding than UTF-8 carries its code page.
std::string Shape(const Menu& menu) {
  std::string out;
  for (const MenuItem& item : menu) {
    if (!out.empty()) out += ", ";
    std::string text = item.text.bytes;
    if (!item.text.IsUtf8()) {
      text += '@';
      text += std::to_string(item.text.codePage);
    }
    switch (item.kind) {
      case MenuItem::Kind::Separator:
        out += "-";
        break;
      case MenuItem::Kind::Command:
        out += std::to_string(item.id) + " " + text + (item.checked && item.radio ? "*" : "");
        break;
      case MenuItem::Kind::Popup:
        out += text + " {" + Shape(item.submenu) + "}";
        break;
    }
  }
  return out;
}

const std::string kBuiltInShape =
    "QVX Server {Language {32775 默认*}, -, 32772 AutoRun, 32769 Disable Right_Click, 32768 Setting, "
    "32773 Calibrate, -, 32771 About..., 32774 Exit}";

std::string LanguageFile(uint32_t id, const std::string& rest = "") {
  return "[Language]\r\nLanguage=" + std::to_string(id) + "\r\n" + rest;
}

const std::string kGerman = LanguageFile(1031,
                                         "[Text]\r\n0=Neu kalibrieren!\r\n6=Verbunden!\r\n7=\r\n"
                                         "[128]\r\n|0=QVX Server DE\r\n|0|0=Sprache\r\n|0|1=Trenner\r\n|1=nichts\r\n"
                                         "32773=Kalibrieren\r\n32774=Beenden\r\n32768=\r\n");

class LanguagePackTest : public testing::Test {
 protected:
  LanguagePackTest() { storage.folders.insert(kDocuments); }

  LanguagePack& Pack() {
    if (!pack) pack.emplace(storage, folder, places);
    return *pack;
  }
  // The program's start: the language before the dialog, then the submenu.
  uint32_t Start(uint16_t userLanguage = 1033) {
    Pack().SelectStartupLanguage(userLanguage);
    return Pack().BuildLanguageMenu(LanguageSubmenu(menu));
  }
  // A menu command as the dialog routes it.
  void Choose(uint32_t id) {
    Pack().ApplyLanguage(menu, id);
    Pack().TranslateMenu(menu, Menu128(), 128);
  }
  void StoreLanguage(const std::string& value) {
    storage.folders.insert(kConfigFolder);
    storage.files[kConfigFile] = "[CheckPointData]\r\nLenX=896\r\n[Main]\r\nLanguage=" + value + "\r\n";
  }
  std::optional<std::string> StoredLanguage() {
    const auto it = storage.files.find(kConfigFile);
    if (it == storage.files.end()) return std::nullopt;
    return ProfileFile(it->second).Find("Main", "Language");
  }
  UiText Text(const char* key) { return Pack().GetLangText(key, "built-in"); }

  MemoryProfileStorage storage;
  FakeProgramFolder folder{storage, kProgramFolder};
  LanguagePlaces places{kProgramFolder, '\\', 259, kConfigFile, kConfigFolder};
  Menu menu = Menu128();
  std::optional<LanguagePack> pack;
};

TEST_F(LanguagePackTest, SubmenuListsTheFilesThatHoldALanguage) {
  folder.Add("Deutsch.lng", kGerman);
  folder.Add("Readme.lng", "[Text]\r\n0=read me\r\n");
  folder.Add("Zero.lng", LanguageFile(0));
  folder.Add("Wrapped.lng", LanguageFile(65536));  // 0 in its low 16 bits
  folder.Add("FRANCAIS.LNG", LanguageFile(1036));
  EXPECT_EQ(Start(), kBuiltIn);
  EXPECT_EQ(Shape(LanguageSubmenu(menu)), "32775 默认*, -, 32776 Deutsch@0, 32777 FRANCAIS@0");
  EXPECT_EQ(Pack().LastLanguageId(), 32777u);
  EXPECT_EQ(Pack().SelectedLanguageId(), kBuiltIn);
}

TEST_F(LanguagePackTest, WithoutUsableFilesOnlyTheBuiltInItemAndTexts) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    bool unreadable = false;
  };
  const Case cases[] = {
      {"no files", {}},
      {"no Language key", {{"Readme.lng", "[Text]\r\n0=x\r\n"}}},
      {"Language 0", {{"Zero.lng", LanguageFile(0, "[Text]\r\n0=x\r\n")}}},
      {"an unreadable file", {{"Deutsch.lng", kGerman}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryProfileStorage files;
    FakeProgramFolder there(files, kProgramFolder);
    for (const auto& [name, bytes] : c.files) there.Add(name, bytes);
    if (c.unreadable) files.unreadable.insert(there.Path("Deutsch.lng"));
    LanguagePack p(files, there, places);
    Menu m = Menu128();
    p.SelectStartupLanguage(1031);
    EXPECT_EQ(p.BuildLanguageMenu(LanguageSubmenu(m)), kBuiltIn);
    EXPECT_EQ(Shape(m), kBuiltInShape);
    EXPECT_EQ(p.CurrentLanguageFile(), "");
    EXPECT_EQ(p.GetLangText("0", "Setting be changed,Recalibrate!"), UiText("Setting be changed,Recalibrate!"));
  }
}

TEST_F(LanguagePackTest, FirstStartTakesTheUserLanguageAndStoresIt) {
  folder.Add("Deutsch.lng", kGerman);
  Pack().SelectStartupLanguage(1031);
  EXPECT_EQ(Pack().CurrentLanguageFile(), folder.Path("Deutsch.lng"));
  EXPECT_EQ(Text("0"), UiText("Neu kalibrieren!", 1252));
  EXPECT_EQ(storage.folders.count(kConfigFolder), 1u);
  EXPECT_EQ(StoredLanguage(), "1031");

  EXPECT_EQ(Pack().BuildLanguageMenu(LanguageSubmenu(menu)), kFirstItem);
  EXPECT_EQ(Shape(LanguageSubmenu(menu)), "32775 默认, -, 32776 Deutsch@0*");
}

TEST_F(LanguagePackTest, StoredChoiceWinsOverTheUserLanguage) {
  struct Case {
    const char* stored;
    std::string expectedFile;
    uint32_t expectedItem;
    const char* storedAfter;  // a choice found is written back as its low 16 bits
  };
  const Case cases[] = {
      {"0", "", kBuiltIn, "0"},  // the built-in texts, though a file fits the user
      {"1049", "", kBuiltIn, "1049"},  // no file holds it
      {"1036", kProgramFolder + "\\Francais.lng", kFirstItem + 1, "1036"},
      {"66567", kProgramFolder + "\\Deutsch.lng", kFirstItem, "1031"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    MemoryProfileStorage files;
    files.folders = {kDocuments, kConfigFolder};
    FakeProgramFolder there(files, kProgramFolder);
    there.Add("Deutsch.lng", kGerman);
    there.Add("Francais.lng", LanguageFile(1036, "[Text]\r\n6=Connecté\r\n"));
    files.files[kConfigFile] = "[Main]\r\nLanguage=" + std::string(c.stored) + "\r\n";
    LanguagePack p(files, there, places);
    Menu m = Menu128();
    p.SelectStartupLanguage(1031);
    EXPECT_EQ(p.CurrentLanguageFile(), c.expectedFile);
    EXPECT_EQ(p.BuildLanguageMenu(LanguageSubmenu(m)), c.expectedItem);
    EXPECT_TRUE(IsChecked(m, c.expectedItem));
    EXPECT_EQ(ProfileFile(files.files[kConfigFile]).Find("Main", "Language"), c.storedAfter);
    if (c.expectedFile.empty()) {
      EXPECT_EQ(files.writes, 0);
    }
  }
}

TEST_F(LanguagePackTest, ChoosingALanguageRelabelsAndChoosingTheBuiltInOneRestores) {
  folder.Add("Deutsch.lng", kGerman);
  Start();
  Choose(kFirstItem);
  EXPECT_EQ(Pack().CurrentLanguageFile(), folder.Path("Deutsch.lng"));
  EXPECT_EQ(Pack().SelectedLanguageId(), kFirstItem);
  EXPECT_EQ(StoredLanguage(), "1031");
  // By command id and by position; "|0|1" is a separator's place and "|1" no item's; an empty value
  // keeps the text.
  EXPECT_EQ(Shape(menu),
            "QVX Server DE@1252 {Sprache@1252 {32775 默认, -, 32776 Deutsch@0*}, -, 32772 AutoRun, "
            "32769 Disable Right_Click, 32768 Setting, 32773 Kalibrieren@1252, -, 32771 About..., "
            "32774 Beenden@1252}");
  EXPECT_EQ(Text("6"), UiText("Verbunden!", 1252));

  Choose(kBuiltIn);
  EXPECT_EQ(Pack().CurrentLanguageFile(), "");
  EXPECT_EQ(Pack().SelectedLanguageId(), kBuiltIn);
  EXPECT_EQ(StoredLanguage(), "0");
  EXPECT_EQ(Shape(menu),
            "QVX Server {Language {32775 默认*, -, 32776 Deutsch@0}, -, 32772 AutoRun, 32769 Disable Right_Click, "
            "32768 Setting, 32773 Calibrate, -, 32771 About..., 32774 Exit}");
  EXPECT_EQ(Text("6"), UiText("built-in"));
}

TEST_F(LanguagePackTest, IdsThatNameNoLanguageItemChooseTheBuiltInTexts) {
  folder.Add("Deutsch.lng", kGerman);
  Start();
  for (const uint32_t id : {0u, kCalibrate, kBuiltIn, kFirstItem + 1, LanguagePack::kLastItemId, 40000u}) {
    SCOPED_TRACE(id);
    Choose(kFirstItem);
    Choose(id);
    EXPECT_EQ(Pack().CurrentLanguageFile(), "");
    EXPECT_EQ(Pack().SelectedLanguageId(), kBuiltIn);
    EXPECT_TRUE(IsChecked(menu, kBuiltIn));
    EXPECT_EQ(StoredLanguage(), "0");
  }
}

TEST_F(LanguagePackTest, TextLookups) {
  folder.Add("Deutsch.lng", kGerman + "[text]\r\n9=\"  quoted  \"\r\n");
  Start(1031);
  struct Case {
    const char* key;
    UiText expected;
  };
  const Case cases[] = {
      {"6", UiText("Verbunden!", 1252)},
      {"7", UiText("built-in")},  // present but empty
      {"8", UiText("built-in")},  // missing
      {"9", UiText("built-in")},  // only the first section of a name counts
      {"32773", UiText("built-in")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Text(c.key), c.expected);
  }
}

TEST_F(LanguagePackTest, AFileGoneWhileItsItemIsListedGivesTheBuiltInTexts) {
  folder.Add("Deutsch.lng", kGerman);
  Start();
  folder.Remove("Deutsch.lng");
  Choose(kFirstItem);
  EXPECT_EQ(Pack().CurrentLanguageFile(), folder.Path("Deutsch.lng"));
  EXPECT_TRUE(IsChecked(menu, kFirstItem));
  EXPECT_EQ(StoredLanguage(), "0");
  EXPECT_EQ(Text("6"), UiText("built-in"));
  EXPECT_EQ(Shape(menu), "QVX Server {Language {32775 默认, -, 32776 Deutsch@0*}, -, 32772 AutoRun, "
                         "32769 Disable Right_Click, 32768 Setting, 32773 Calibrate, -, 32771 About..., 32774 Exit}");
}

TEST_F(LanguagePackTest, ARelabelledLanguageItemKeepsItsFile) {
  for (const std::string label : {"..\\..\\x", "/etc/passwd", "Evil", "C:\\x", ""}) {
    SCOPED_TRACE(label);
    MemoryProfileStorage files;
    FakeProgramFolder there(files, kProgramFolder);
    there.Add("Deutsch.lng", kGerman + "32776=" + label + "\r\n32777=" + label + "\r\n");
    there.Add("Evil.lng", LanguageFile(1049, "[128]\r\n32776=" + label + "\r\n32777=Deutsch\r\n"));
    files.files["C:\\x.lng"] = LanguageFile(1031, "[Text]\r\n6=elsewhere\r\n");
    files.files["/etc/passwd.lng"] = files.files["C:\\x.lng"];
    LanguagePack p(files, there, places);
    Menu m = Menu128();
    p.BuildLanguageMenu(LanguageSubmenu(m));
    for (int round = 0; round < 2; ++round) {
      for (const uint32_t id : {kFirstItem, kFirstItem + 1, kFirstItem}) {
        p.ApplyLanguage(m, id);
        p.TranslateMenu(m, Menu128(), 128);
        EXPECT_EQ(p.CurrentLanguageFile(), there.Path(id == kFirstItem ? "Deutsch.lng" : "Evil.lng"));
      }
      p.ApplyLanguage(m, kBuiltIn);
      p.TranslateMenu(m, Menu128(), 128);
    }
  }
}

TEST_F(LanguagePackTest, SixtyFilesListTheFirstFortyNine) {
  for (int i = 0; i < 60; ++i) {
    const std::string n = (i < 10 ? "L0" : "L") + std::to_string(i);
    folder.Add(n + ".lng", LanguageFile(static_cast<uint32_t>(1000 + i)));
  }
  StoreLanguage("1055");  // the 56th file
  EXPECT_EQ(Start(), kBuiltIn);
  const Menu& sub = LanguageSubmenu(menu);
  ASSERT_EQ(sub.size(), 2u + 49u);
  EXPECT_EQ(sub.back().id, LanguagePack::kLastItemId);
  EXPECT_EQ(sub.back().text.bytes, "L48");
  EXPECT_EQ(Pack().LastLanguageId(), LanguagePack::kLastItemId);
  // The start-up found the file; only the menu stops at 49.
  EXPECT_EQ(Pack().CurrentLanguageFile(), folder.Path("L55.lng"));

  Choose(LanguagePack::kLastItemId);
  EXPECT_EQ(Pack().CurrentLanguageFile(), folder.Path("L48.lng"));
  EXPECT_EQ(StoredLanguage(), "1048");
}

TEST_F(LanguagePackTest, OfTwoFilesOfOneLanguageTheFirstEnumeratedWins) {
  folder.Add("Zweites.lng", LanguageFile(1031, "[Text]\r\n6=zuerst\r\n"));
  folder.Add("Deutsch.lng", kGerman);
  EXPECT_EQ(Start(1031), kFirstItem);
  EXPECT_EQ(Pack().CurrentLanguageFile(), folder.Path("Zweites.lng"));
  EXPECT_EQ(Shape(LanguageSubmenu(menu)), "32775 默认, -, 32776 Zweites@0*, 32777 Deutsch@0");
  EXPECT_EQ(Text("6").bytes, "zuerst");
}

TEST_F(LanguagePackTest, LongValuesAndGarbageAreCutAndNeverBreakALookup) {
  const std::string huge(10000, 'v');
  std::mt19937 random(7);
  std::string garbage(4096, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  struct Case {
    const char* what;
    std::string bytes;
    std::string text6;  // what key "6" gives
    std::string calibrate;
  };
  const Case cases[] = {
      {"10000-character values", LanguageFile(1031, "[Text]\r\n6=" + huge + "\r\n[128]\r\n32773=" + huge + "\r\n"),
       std::string(1023, 'v'), std::string(1023, 'v')},
      {"a 10000-digit identifier and key", "[Language]\r\nLanguage=" + std::string(10000, '9') + "\r\n[Text]\r\n" +
                                               huge + "=x\r\n6=six\r\n", "six", "Calibrate"},
      {"binary garbage after the identifier", LanguageFile(1031, garbage), "built-in", "Calibrate"},
      {"binary garbage around keys", LanguageFile(1031, garbage + "\r\n[Text]\r\n6=\x01\xFF\x80\r\n" + garbage),
       "\x01\xFF\x80", "Calibrate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryProfileStorage files;
    FakeProgramFolder there(files, kProgramFolder);
    there.Add("X.lng", c.bytes);
    LanguagePack p(files, there, places);
    Menu m = Menu128();
    p.BuildLanguageMenu(LanguageSubmenu(m));
    p.ApplyLanguage(m, kFirstItem);
    p.TranslateMenu(m, Menu128(), 128);
    EXPECT_EQ(p.GetLangText("6", "built-in").bytes, c.text6);
    EXPECT_EQ(FindCommand(m, kCalibrate)->text.bytes, c.calibrate);
    for (int key = 0; key <= 10; ++key) {
      EXPECT_LT(p.GetLangText(std::to_string(key).c_str(), "d").bytes.size(), 1024u);
    }
  }
}

std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : text) {
    const auto high = static_cast<char>(u >> 8);
    const auto low = static_cast<char>(u & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

TEST_F(LanguagePackTest, Utf16FilesAreReadAsUtf8) {
  const std::u16string chinese =
      u"[Language]\r\nLanguage=2052\r\n[Text]\r\n6=已连接\r\n7=\xD800断开\r\n10=" + std::u16string(1000, u'é') +
      u"\r\n[128]\r\n32773=校准\U0001F58A\r\n|0|0=语言\r\n";
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    MemoryProfileStorage files;
    FakeProgramFolder there(files, kProgramFolder);
    there.Add("中文.lng", Utf16(chinese, bigEndian) + "\x01");  // an odd last byte
    LanguagePack p(files, there, places);
    Menu m = Menu128();
    p.SelectStartupLanguage(2052);
    p.BuildLanguageMenu(LanguageSubmenu(m));
    p.TranslateMenu(m, Menu128(), 128);
    EXPECT_EQ(p.CurrentLanguageFile(), there.Path("中文.lng"));
    EXPECT_EQ(p.GetLangText("6", "Connected!"), UiText("已连接"));
    EXPECT_EQ(p.GetLangText("7", "DisConnect!"), UiText("\uFFFD断开"));
    // Cut by the 1024-byte buffer, and not inside a character.
    std::string accents;
    for (int i = 0; i < 511; ++i) accents += "é";
    EXPECT_EQ(p.GetLangText("10", "Enable Right_Click"), UiText(accents));
    EXPECT_EQ(FindCommand(m, kCalibrate)->text, UiText("校准\U0001F58A"));
    EXPECT_EQ(m[0].submenu[0].text, UiText("语言"));
  }
}

// Every key of the table, each one text: a file that translates them all gives every text its own line.
TEST_F(LanguagePackTest, EveryTextOfTheTableHasAKeyOfItsOwn) {
  std::string texts;
  for (const LangText& text : lang_text::kAll) texts += std::string(text.key) + "=T" + text.key + "\r\n";
  MemoryProfileStorage files;
  FakeProgramFolder there(files, kProgramFolder);
  there.Add("L.lng", LanguageFile(1031, "[Text]\r\n" + texts));
  LanguagePack p(files, there, places);
  const BuiltInLanguage builtIn;
  Menu m = Menu128();
  p.BuildLanguageMenu(LanguageSubmenu(m));
  p.ApplyLanguage(m, kFirstItem);
  std::vector<std::string> seen;
  for (const LangText& text : lang_text::kAll) {
    SCOPED_TRACE(text.key);
    EXPECT_EQ(p.GetLangText(text).bytes, std::string("T") + text.key);
    EXPECT_EQ(builtIn.GetLangText(text), UiText(text.builtIn));
    seen.emplace_back(text.key);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(seen.size(), lang_text::kAll.size());
}

TEST_F(LanguagePackTest, TextsCarryTheCodePageOfTheFileLanguage) {
  struct Case {
    std::string bytes;
    uint32_t codePage;
  };
  const Case cases[] = {
      {LanguageFile(1031, "[Text]\r\n6=x\r\n"), 1252},
      {LanguageFile(2052, "[Text]\r\n6=\xD2\xD1\xC1\xAC\xBD\xD3\r\n"), 936},
      {LanguageFile(1028, "[Text]\r\n6=x\r\n"), 950},
      {LanguageFile(1049, "[Text]\r\n6=x\r\n"), 1251},
      {LanguageFile(1045, "[Text]\r\n6=x\r\n"), 1250},
      {LanguageFile(1041, "[Text]\r\n6=x\r\n"), 932},
      {"\xEF\xBB\xBF" + LanguageFile(1049, "[Text]\r\n6=x\r\n"), UiText::kUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    MemoryProfileStorage files;
    FakeProgramFolder there(files, kProgramFolder);
    there.Add("L.lng", c.bytes);
    LanguagePack p(files, there, places);
    Menu m = Menu128();
    p.BuildLanguageMenu(LanguageSubmenu(m));
    p.ApplyLanguage(m, kFirstItem);
    const UiText text = p.GetLangText("6", "Connected!");
    EXPECT_EQ(text.codePage, c.codePage);
    EXPECT_EQ(text.bytes, ProfileFile(c.bytes).Find("Text", "6"));  // the file's own bytes
  }
}

TEST_F(LanguagePackTest, APathLongerThanThePlatformTakesIsNotUsed) {
  const std::string name = "Deutsch.lng";
  for (const std::size_t length : {259u, 260u}) {
    SCOPED_TRACE(length);
    const std::string deep = "C:\\" + std::string(length - 3 - 1 - name.size(), 'd');
    MemoryProfileStorage files;
    FakeProgramFolder there(files, deep);
    there.Add(name, kGerman);
    ASSERT_EQ(there.Path(name).size(), length);
    LanguagePack p(files, there, LanguagePlaces{deep, '\\', 259, kConfigFile, kConfigFolder});
    Menu m = Menu128();
    p.SelectStartupLanguage(1031);
    p.BuildLanguageMenu(LanguageSubmenu(m));
    const bool fits = length <= 259;
    EXPECT_EQ(p.CurrentLanguageFile(), fits ? there.Path(name) : "");
    EXPECT_EQ(p.LastLanguageId(), fits ? kFirstItem : kBuiltIn);
  }
}

TEST_F(LanguagePackTest, WithoutAConfigFileOrAProgramFolder) {
  folder.Add("Deutsch.lng", kGerman);
  places.configFile.clear();
  places.configFolder.clear();
  EXPECT_EQ(Start(1031), kBuiltIn);  // the choice reads as missing: 0 for the menu
  EXPECT_EQ(Pack().CurrentLanguageFile(), folder.Path("Deutsch.lng"));
  Choose(kFirstItem);
  Choose(kBuiltIn);
  EXPECT_EQ(storage.writes, 0);
  EXPECT_TRUE(storage.files.count(kConfigFile) == 0);

  places.programFolder.clear();
  LanguagePack unknown(storage, folder, places);
  Menu m = Menu128();
  unknown.SelectStartupLanguage(1031);
  EXPECT_EQ(unknown.BuildLanguageMenu(LanguageSubmenu(m)), kBuiltIn);
  EXPECT_EQ(Shape(m), kBuiltInShape);
}

TEST_F(LanguagePackTest, ApplyLanguageIdStoresTheLow16Bits) {
  StoreLanguage("5");
  Pack().ApplyLanguageId(66567);
  EXPECT_EQ(StoredLanguage(), "1031");
  EXPECT_EQ(ProfileFile(storage.files[kConfigFile]).Find("CheckPointData", "LenX"), "896");  // kept
  EXPECT_EQ(Pack().CurrentLanguageFile(), "");
}

// The worker fetches the tray tips while the UI thread switches the language.
TEST_F(LanguagePackTest, LookupsOnAnotherThreadWhileTheLanguageChanges) {
  folder.Add("Deutsch.lng", kGerman);
  Start();
  std::thread worker([this] {
    for (int i = 0; i < 500; ++i) {
      const std::string tip = Pack().GetLangString("6", "Connected!");
      EXPECT_TRUE(tip == "Connected!" || tip == "Verbunden!") << tip;
    }
  });
  for (int i = 0; i < 200; ++i) Choose(i % 2 == 0 ? kFirstItem : kBuiltIn);
  worker.join();
}

TEST(LanguageIds, CodePageOfALanguage) {
  const std::pair<uint16_t, uint32_t> cases[] = {
      {1033, 1252}, {2057, 1252}, {1031, 1252}, {1036, 1252}, {3082, 1252}, {1046, 1252}, {1043, 1252},
      {1045, 1250}, {1029, 1250}, {1038, 1250}, {1049, 1251}, {1058, 1251}, {3098, 1251}, {2074, 1250},
      {1032, 1253}, {1055, 1254}, {1041, 932},  {1042, 949},  {2052, 936},  {4100, 936},  {1028, 950},
      {3076, 950},  {5124, 950},  {0, 1252},    {0xFFFF, 1252},
  };
  for (const auto& [language, codePage] : cases) {
    SCOPED_TRACE(language);
    EXPECT_EQ(CodePageForLanguage(language), codePage);
  }
}

TEST(LanguageIds, LocaleNames) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"de_DE.UTF-8", 1031}, {"de_AT", 3079},     {"de", 1031},         {"en_US.UTF-8", 1033},
      {"en_GB", 2057},       {"en_XX", 1033},     {"fr_FR.UTF-8", 1036}, {"fr_CA", 3084},
      {"es_ES.UTF-8", 3082}, {"es_MX", 2058},     {"it_IT", 1040},      {"pt_BR", 1046},
      {"pt_PT.UTF-8", 2070}, {"ru_RU.KOI8-R", 1049}, {"pl_PL", 1045},   {"nl_NL", 1043},
      {"nl_BE", 2067},       {"tr_TR", 1055},     {"ja_JP.eucJP", 1041}, {"ko_KR.UTF-8", 1042},
      {"zh_CN.GB18030", 2052}, {"zh_TW.UTF-8@x", 1028}, {"zh_HK", 3076}, {"zh_SG", 4100},
      {"zh", 2052},          {"ZH_tw", 1028},     {"C", 1033},          {"C.UTF-8", 1033},
      {"POSIX", 1033},       {"", 1033},          {"xx_YY", 1033},      {"de@euro", 1031},
  };
  for (const auto& [locale, language] : cases) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(LanguageIdFromLocale(locale), language);
  }
}

TEST(LanguageIds, TheFirstLocaleVariableThatIsSetCounts) {
  EXPECT_EQ(UserLanguageIdFromEnvironment("de_DE.UTF-8", "fr_FR", "ja_JP"), 1031);
  EXPECT_EQ(UserLanguageIdFromEnvironment("", "fr_FR", "ja_JP"), 1036);
  EXPECT_EQ(UserLanguageIdFromEnvironment(nullptr, nullptr, "ja_JP"), 1041);
  EXPECT_EQ(UserLanguageIdFromEnvironment(nullptr, "", ""), 1033);
  EXPECT_EQ(UserLanguageIdFromEnvironment(nullptr, nullptr, nullptr), 1033);
}

}  // namespace
}  // namespace qvx
