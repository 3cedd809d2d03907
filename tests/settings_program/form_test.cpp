#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ini_check.h"
#include "server_program_folder.h"
#include "setting_cli.h"
#include "settings_form.h"

namespace qvx {
namespace {

using Value = std::variant<int32_t, std::string>;

class FakeKey final : public SettingsSource {
 public:
  bool Open(const char*) override { return exists; }
  void Close() override {}
  bool ReadDword(const char* name, int32_t& out) override {
    const auto it = values.find(name);
    if (it == values.end() || !std::holds_alternative<int32_t>(it->second)) return false;
    out = std::get<int32_t>(it->second);
    return true;
  }
  bool ReadString(const char* name, std::string& out) override {
    const auto it = values.find(name);
    if (it == values.end() || !std::holds_alternative<std::string>(it->second)) return false;
    out = std::get<std::string>(it->second);
    return true;
  }

  bool exists = true;
  std::map<std::string, Value> values;
};

// Writes into the fake key, or refuses with a reason.
class FakeWriter final : public SettingsWriter {
 public:
  explicit FakeWriter(FakeKey& key) : key_(key) {}
  Result Write(std::span<const SettingChange> changes) override {
    ++writes;
    if (!refusal.empty()) return {failure ? Status::Failed : Status::Refused, refusal};
    for (const SettingChange& change : changes) {
      written.push_back(change.row->name);
      if (change.row->kind == SettingKind::Text) {
        key_.values[change.row->name] = change.text;
      } else {
        key_.values[change.row->name] = change.number;
      }
    }
    return {};
  }

  int writes = 0;
  std::string refusal;
  bool failure = false;  // the refusal comes part way
  std::vector<std::string> written;

 private:
  FakeKey& key_;
};

class FakeServer final : public ServerNotifier {
 public:
  Status RequestReload() override {
    ++requests;
    return status;
  }
  Status status = Status::Reloaded;
  int requests = 0;
};

class GermanLabels final : public LanguageText {
 public:
  UiText GetLangText(const char* key, const char* defaultText) const override {
    const std::string name(key);
    if (name == "Setting.RightClick") return UiText("Rechtsklick durch Halten", 1252);
    if (name == "Setting.Error.Range") return UiText("Eine Zahl von {min} bis {max} eingeben.", 1252);
    return defaultText;
  }
};

// Texts by key; a key it lacks gives the built-in English.
class Translation final : public LanguageText {
 public:
  UiText GetLangText(const char* key, const char* defaultText) const override {
    const auto it = texts.find(key);
    return it == texts.end() ? UiText(defaultText) : it->second;
  }
  std::map<std::string, UiText> texts;
};

class SettingsFormTest : public testing::Test {
 protected:
  SettingsForm Loaded() {
    SettingsForm form(texts_);
    form.Load(key);
    return form;
  }
  static std::string ValueOf(const SettingsForm& form, const char* name) { return form.Find(name)->value; }
  static std::string ErrorOf(const SettingsForm& form, const char* name) { return form.Find(name)->error.bytes; }

  BuiltInLanguage texts_;
  FakeKey key;
  FakeWriter writer{key};
  FakeServer server;
};

TEST_F(SettingsFormTest, ShowsStoredValuesAndDefaultsForMissingOnes) {
  key.values = {{"RightClick", 5}, {"RightClick_Delayvalue", 1500}, {"BoardModel", std::string("QX-78")},
                {"ZoomSize", 720}, {"DevicePath", std::string("/dev/board")}};
  const SettingsForm form = Loaded();

  EXPECT_EQ(ValueOf(form, "RightClick"), "1");  // any value but 0 is on, as the server reads it
  EXPECT_EQ(ValueOf(form, "RightClick_Delayvalue"), "1500");
  EXPECT_EQ(ValueOf(form, "ZoomSize"), "720");
  EXPECT_EQ(ValueOf(form, "DevicePath"), "/dev/board");
  EXPECT_EQ(ValueOf(form, "TouchMode"), "2");
  EXPECT_FALSE(form.Find("TouchMode")->stored);
  EXPECT_TRUE(form.Find("BoardModel")->Visible());
  EXPECT_FALSE(form.Find("BoardModel")->Editable());
  EXPECT_FALSE(form.Find("BoardSize")->Visible());  // the board's description only when set
  EXPECT_FALSE(form.HasErrors());
  EXPECT_FALSE(form.HasChanges());
}

TEST_F(SettingsFormTest, AMissingKeyShowsEveryDefault) {
  key.exists = false;
  SettingsForm form(texts_);
  EXPECT_FALSE(form.Load(key));
  for (const SettingField& field : form.Fields()) {
    EXPECT_EQ(field.value, DefaultValue(*field.row)) << field.row->name;
    EXPECT_FALSE(field.stored);
  }
}

TEST_F(SettingsFormTest, ChecksEachValueAsItIsEntered) {
  const struct {
    const char* name;
    std::string typed;
    const char* error;  // "" when the value is taken
    const char* value;  // as it will be written
  } cases[] = {
      {"RightClick_Delayvalue", "abc", "Enter a whole number.", "abc"},
      {"RightClick_Delayvalue", "", "Enter a whole number.", ""},
      {"RightClick_Delayvalue", "12.5", "Enter a whole number.", "12.5"},
      {"RightClick_Delayvalue", "199", "Enter a number from 200 to 10000.", "199"},
      {"RightClick_Delayvalue", "10001", "Enter a number from 200 to 10000.", "10001"},
      {"RightClick_Delayvalue", "4294967296", "Enter a number from 200 to 10000.", "4294967296"},
      {"RightClick_Delayvalue", "99999999999999999999", "Enter a whole number.", "99999999999999999999"},
      {"RightClick_Delayvalue", " +750 ", "", "750"},
      {"RightClick_Delayvalue", "200", "", "200"},
      {"RightClick", "2", "Enter 0 (off) or 1 (on).", "2"},
      {"RightClick", "yes", "Enter 0 (off) or 1 (on).", "yes"},
      {"RightClick", "0", "", "0"},
      {"TouchMode", "3", "Enter a number from 1 to 2.", "3"},
      {"DevicePath", std::string(300, 'x'), "At most 199 bytes; this has 300.", ""},
      {"DevicePath", std::string(199, 'x'), "", ""},
      {"DevicePath", "/dev/a\tb", "Tabs, line breaks and other control characters cannot be used.", "/dev/a\tb"},
  };
  for (const auto& c : cases) {
    SettingsForm form = Loaded();
    EXPECT_TRUE(form.SetValue(c.name, c.typed));
    EXPECT_EQ(ErrorOf(form, c.name), c.error) << c.name << " = " << c.typed;
    if (c.value[0] != '\0') {
      EXPECT_EQ(ValueOf(form, c.name), c.value) << c.name;
    }
  }
}

TEST_F(SettingsFormTest, TheFreeMoveSizeMustStayBelowTheEraserSize) {
  SettingsForm form = Loaded();
  form.SetValue("FreeMoveSize", "12");
  EXPECT_EQ(ErrorOf(form, "FreeMoveSize"), "Must be smaller than the eraser size (12).");
  form.SetValue("EraserSize", "20");
  EXPECT_EQ(ErrorOf(form, "FreeMoveSize"), "");
  form.SetValue("EraserSize", "8");
  EXPECT_EQ(ErrorOf(form, "FreeMoveSize"), "Must be smaller than the eraser size (8).");
  form.RestoreDefaults();
  EXPECT_FALSE(form.HasErrors());
}

TEST_F(SettingsFormTest, ValuesKeptAsTheyAreCannotBeSet) {
  key.values = {{"BoardModel", std::string("QX-78")}};
  SettingsForm form = Loaded();
  EXPECT_FALSE(form.SetValue("ZoomSize", "1"));
  EXPECT_FALSE(form.SetValue("BoardModel", "other"));
  EXPECT_FALSE(form.SetValue("NoSuchSetting", "1"));
  EXPECT_EQ(ValueOf(form, "ZoomSize"), "360");
  EXPECT_EQ(ValueOf(form, "BoardModel"), "QX-78");
}

TEST_F(SettingsFormTest, ApplyWritesOnlyWhatChangedThenAsksTheServerToReload) {
  key.values = {{"RightClick", 1}, {"ZoomSize", 720}, {"Unknown", 7}};
  SettingsForm form = Loaded();
  form.SetValue("RightClick", "0");
  form.SetValue("DoubleClick_Areavalue", "8");
  form.SetValue("TouchMode", "2");  // as shown: not a change

  const ApplyResult result = form.Apply(writer, server);

  EXPECT_EQ(result.status, ApplyStatus::Saved);
  EXPECT_EQ(result.message.bytes, "The settings are saved; the server uses them now.");
  EXPECT_EQ(writer.written, (std::vector<std::string>{"RightClick", "DoubleClick_Areavalue"}));
  EXPECT_EQ(std::get<int32_t>(key.values["RightClick"]), 0);
  EXPECT_EQ(std::get<int32_t>(key.values["ZoomSize"]), 720);
  EXPECT_EQ(std::get<int32_t>(key.values["Unknown"]), 7);
  EXPECT_FALSE(key.values.contains("TouchMode"));  // a missing value stays missing
  EXPECT_EQ(server.requests, 1);

  EXPECT_EQ(form.Apply(writer, server).status, ApplyStatus::NothingToSave);
  EXPECT_EQ(writer.writes, 1);
}

TEST_F(SettingsFormTest, NothingIsWrittenWhileAFieldIsRefused) {
  SettingsForm form = Loaded();
  form.SetValue("RightClick", "0");
  form.SetValue("EraserSize", "big");
  const ApplyResult result = form.Apply(writer, server);
  EXPECT_EQ(result.status, ApplyStatus::Invalid);
  EXPECT_EQ(writer.writes, 0);
  EXPECT_EQ(server.requests, 0);
}

TEST_F(SettingsFormTest, ARefusedWriteChangesNothingAndSaysWhy) {
  SettingsForm form = Loaded();
  form.SetValue("RightClick", "0");
  writer.refusal = "the file is read-only";
  const ApplyResult result = form.Apply(writer, server);
  EXPECT_EQ(result.status, ApplyStatus::NotSaved);
  EXPECT_EQ(result.message.bytes, "The settings could not be saved: the file is read-only. Nothing was changed.");
  EXPECT_EQ(server.requests, 0);
  EXPECT_TRUE(form.HasChanges());  // still there to try again

  writer.failure = true;
  EXPECT_EQ(form.Apply(writer, server).message.bytes, "The settings could not be saved: the file is read-only.");
  writer.failure = false;
  writer.refusal.clear();
  server.status = ServerNotifier::Status::NoServer;
  EXPECT_EQ(form.Apply(writer, server).status, ApplyStatus::SavedNoServer);
  server.status = ServerNotifier::Status::Failed;
  form.SetValue("RightClick", "1");
  EXPECT_EQ(form.Apply(writer, server).status, ApplyStatus::SavedNotTold);
}

TEST_F(SettingsFormTest, RestoreDefaultsResetsEditableFieldsOnly) {
  key.values = {{"RightClick", 0}, {"RightClick_Delayvalue", 3000}, {"ZoomSize", 720}};
  SettingsForm form = Loaded();
  form.RestoreDefaults();
  EXPECT_EQ(ValueOf(form, "RightClick"), "1");
  EXPECT_EQ(ValueOf(form, "RightClick_Delayvalue"), "1000");
  EXPECT_EQ(ValueOf(form, "ZoomSize"), "720");
  form.Apply(writer, server);
  EXPECT_EQ(writer.written, (std::vector<std::string>{"RightClick", "RightClick_Delayvalue"}));
}

TEST_F(SettingsFormTest, AStoredValueOutsideTheFormsRangeIsShownWithItsProblem) {
  key.values = {{"RightClick_Delayvalue", 50}, {"TouchMode", 7}};
  SettingsForm form = Loaded();
  EXPECT_EQ(ValueOf(form, "RightClick_Delayvalue"), "50");
  EXPECT_EQ(ErrorOf(form, "RightClick_Delayvalue"), "Enter a number from 200 to 10000.");
  // A choice's drop-down offers it as it is, not as one of the choices.
  const auto names = [&form] {
    std::vector<std::string> shown;
    for (const ChoiceItem& item : form.Choices(*form.Find("TouchMode"))) {
      shown.push_back(std::to_string(item.value) + " " + item.name.bytes);
    }
    return shown;
  };
  EXPECT_EQ(ErrorOf(form, "TouchMode"), "Enter a number from 1 to 2.");
  EXPECT_EQ(names(), (std::vector<std::string>{"1 Clicks only", "2 Clicks and dragging", "7 7"}));
  form.RestoreDefaults();
  EXPECT_EQ(names(), (std::vector<std::string>{"1 Clicks only", "2 Clicks and dragging"}));
}

TEST(SettingsFormTexts, LabelsAndMessagesComeFromTheLanguage) {
  GermanLabels german;
  SettingsForm form(german);
  const SettingRow& rightClick = *FindSettingRow("RightClick");
  EXPECT_EQ(form.Label(rightClick), UiText("Rechtsklick durch Halten", 1252));
  EXPECT_EQ(form.Label(*FindSettingRow("TouchMode")).bytes, "Touch mode");  // the English when a file lacks it
  form.SetValue("RightClick_Areavalue", "0");
  EXPECT_EQ(form.Find("RightClick_Areavalue")->error, UiText("Eine Zahl von 1 bis 100 eingeben.", 1252));
  EXPECT_EQ(form.Unit(*FindSettingRow("RightClick_Delayvalue")).bytes, "ms");
  EXPECT_EQ(form.DefaultText(*FindSettingRow("TouchMode")).bytes, "Clicks and dragging");
}

// Both windows show what these decide; they decide nothing of it themselves.
TEST_F(SettingsFormTest, WhatAWindowShowsAfterApplyOrOk) {
  enum class Values { Unchanged, Changed, Invalid };
  using Server = ServerNotifier::Status;
  constexpr ApplyButton kOk = ApplyButton::Ok;
  constexpr ApplyButton kApply = ApplyButton::Apply;
  const std::string saved = form_text::kSaved.builtIn;
  const std::string noServer = form_text::kSavedNoServer.builtIn;
  const std::string notTold = form_text::kSavedNotTold.builtIn;
  const std::string invalid = form_text::kInvalid.builtIn;
  const std::string refused = "The settings could not be saved: the file is read-only. Nothing was changed.";
  const struct {
    Values values;
    bool refuse;
    Server server;
    ApplyButton button;
    std::string status;
    bool problem;
    bool close;
    std::string notice;
    std::optional<SettingGroup> page;
  } cases[] = {
      {Values::Unchanged, false, Server::Reloaded, kOk, "", false, true, "", {}},
      {Values::Unchanged, false, Server::Reloaded, kApply, "", false, false, "", {}},
      {Values::Changed, false, Server::Reloaded, kOk, saved, false, true, "", {}},
      {Values::Changed, false, Server::Reloaded, kApply, saved, false, false, "", {}},
      // The status line goes with the window: OK tells it in a box first.
      {Values::Changed, false, Server::NoServer, kOk, noServer, false, true, noServer, {}},
      {Values::Changed, false, Server::NoServer, kApply, noServer, false, false, "", {}},
      {Values::Changed, false, Server::Failed, kOk, notTold, false, true, notTold, {}},
      {Values::Changed, false, Server::Failed, kApply, notTold, false, false, "", {}},
      {Values::Changed, true, Server::Reloaded, kOk, refused, true, false, "", {}},
      {Values::Changed, true, Server::Reloaded, kApply, refused, true, false, "", {}},
      // The page of the first field in the table's order, though a later field's page comes first.
      {Values::Invalid, false, Server::Reloaded, kOk, invalid, true, false, "", SettingGroup::RightClick},
      {Values::Invalid, false, Server::Reloaded, kApply, invalid, true, false, "", SettingGroup::RightClick},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "values " << static_cast<int>(c.values) << ", refuse " << c.refuse << ", server "
                                    << static_cast<int>(c.server) << ", OK " << (c.button == kOk));
    key.values.clear();
    SettingsForm form = Loaded();
    if (c.values != Values::Unchanged) form.SetValue("RightClick", "0");
    if (c.values == Values::Invalid) {
      form.SetValue("RightClick_Areavalue", "0");
      form.SetValue("DoubleClick_Areavalue", "0");
    }
    writer.refusal = c.refuse ? "the file is read-only" : "";
    server.status = c.server;
    const ApplyOutcome outcome = form.Press(c.button, writer, server);
    EXPECT_EQ(outcome.status.bytes, c.status);
    EXPECT_EQ(outcome.problem, c.problem);
    EXPECT_EQ(outcome.close, c.close);
    EXPECT_EQ(outcome.notice.bytes, c.notice);
    EXPECT_EQ(outcome.page, c.page);
  }
}

TEST(SettingsFormTexts, TheTitleIsNeverTheServers) {
  const struct {
    UiText translated;
    UiText title;
  } cases[] = {
      {UiText("Tafeleinstellungen", 1252), UiText("Tafeleinstellungen", 1252)},
      {UiText("", 1252), UiText("Whiteboard settings")},
      {UiText("QVX_Server", 1252), UiText("Whiteboard settings")},
      {UiText("qvx_server", 1252), UiText("Whiteboard settings")},
      {UiText("QVX_Server 2", 1252), UiText("QVX_Server 2", 1252)},
  };
  for (const auto& c : cases) {
    Translation language;
    language.texts = {{form_text::kTitle.key, c.translated}};
    EXPECT_EQ(SettingsForm(language).WindowTitle(), c.title) << c.translated.bytes;
  }
}

TEST(SettingsFormTexts, TheLineUnderAFieldGivesTheDefaultOfWhatCanBeSet) {
  const UiText germanDefault("Voreinstellung f\xFCr alle: {value}", 1252);
  const UiText germanChoice("Klicken und Ziehen \xE4", 1252);
  const struct {
    const char* name;
    std::map<std::string, UiText> texts;
    UiText line;
  } cases[] = {
      {"RightClick_Delayvalue", {}, "How long the pen must be held still for a right click. Default: 1000"},
      {"RightClick", {}, "Holding the pen still gives a right click. Default: On"},
      {"TouchMode", {}, "What a touch may do: only click, or also drag what it presses. Default: Clicks and dragging"},
      // A text has no default to tell, and a value the user cannot set none worth telling.
      {"DevicePath", {}, "The board's device file; empty: the usual one."},
      {"ZoomSize", {}, "Kept for the board's other software; the server does not use it."},
      // Translated pieces meet in their code page; built-in ones are ASCII and take it.
      {"TouchMode",
       {{"Setting.Default", germanDefault}, {"Setting.TouchMode.2", germanChoice}},
       UiText("What a touch may do: only click, or also drag what it presses. Voreinstellung f\xFCr alle: "
              "Klicken und Ziehen \xE4", 1252)},
      {"RightClick", {{"Setting.Default", germanDefault}},
       UiText("Holding the pen still gives a right click. Voreinstellung f\xFCr alle: On", 1252)},
      // Translations of two code pages cannot meet: the English around the translated value.
      {"TouchMode",
       {{"Setting.Default", germanDefault}, {"Setting.TouchMode.2", UiText("\xB5\xE3\xBB\xF7", 936)}},
       UiText("What a touch may do: only click, or also drag what it presses. Default: \xB5\xE3\xBB\xF7", 936)},
  };
  for (const auto& c : cases) {
    Translation language;
    language.texts = c.texts;
    const SettingsForm form(language);
    EXPECT_EQ(form.HelpLine(*form.Find(c.name)), c.line) << c.name << ": " << form.HelpLine(*form.Find(c.name)).bytes;
  }
}

// Where the log file goes, and a desktop that opens a folder or refuses with a reason.
class FakeLogFolder final : public LogFolder {
 public:
  Place Find() override { return place; }
  std::string Show(const std::string& folder) override {
    shown.push_back(folder);
    return refusal;
  }
  Place place;
  std::string refusal;
  std::vector<std::string> shown;
};

TEST(SettingsFormLogFolder, OpensTheLogFileFolderOrSaysWhereTheLogGoes) {
  const struct {
    LogFolder::Place place;
    std::string refusal;
    std::string status;
    bool problem;
    bool shown;
  } cases[] = {
      {{"C:\\Users\\ann\\AppData\\Local\\QVX Server", ""}, "",
       "The log folder is open: C:\\Users\\ann\\AppData\\Local\\QVX Server", false, true},
      {{"/var/log/qvx", ""}, "xdg-open is not installed",
       "The log folder /var/log/qvx could not be opened: xdg-open is not installed.", true, true},
      // A folder that could not be made is not handed to the desktop.
      {{"/var/log/qvx", "permission denied"}, "", "The log folder /var/log/qvx could not be made: permission denied.",
       true, false},
      {{"", ""}, "", form_text::kLogToStandardError.builtIn, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    BuiltInLanguage language;
    const SettingsForm form(language);
    FakeLogFolder folder;
    folder.place = c.place;
    folder.refusal = c.refusal;
    const ApplyOutcome outcome = form.OpenLogFolder(folder);
    EXPECT_EQ(outcome.status.bytes, c.status);
    EXPECT_EQ(outcome.problem, c.problem);
    EXPECT_FALSE(outcome.close);
    EXPECT_TRUE(outcome.notice.bytes.empty());
    EXPECT_EQ(folder.shown, c.shown ? std::vector<std::string>{c.place.folder} : std::vector<std::string>{});
  }
}

TEST(SettingsFormLogFolder, AFolderNameMeetsTheTranslationOrTheEnglish) {
  const UiText german("Der Protokollordner ist ge\xF6\x66\x66net: {folder}", 1252);
  const struct {
    std::string folder;
    UiText status;
  } cases[] = {
      {"C:\\Logs", UiText("Der Protokollordner ist ge\xF6\x66\x66net: C:\\Logs", 1252)},
      // A name of the platform's encoding beside a translation's own: the English takes the name's.
      {"C:\\J\xC3\xBCrgen", UiText("The log folder is open: C:\\J\xC3\xBCrgen", UiText::kSystemCodePage)},
  };
  for (const auto& c : cases) {
    Translation language;
    language.texts = {{form_text::kLogFolderOpen.key, german}};
    FakeLogFolder folder;
    folder.place.folder = c.folder;
    EXPECT_EQ(SettingsForm(language).OpenLogFolder(folder).status, c.status) << c.folder;
  }
  BuiltInLanguage builtIn;
  EXPECT_EQ(SettingsForm(builtIn).LogFolderPage(), SettingGroup::Advanced);
}

TEST(SettingTable, EveryRowIsOneTheFormCanShow) {
  for (const SettingRow& row : SettingRows()) {
    EXPECT_NE((row.text == nullptr), (row.number == nullptr)) << row.name;
    EXPECT_EQ(row.kind == SettingKind::Text, row.text != nullptr) << row.name;
    EXPECT_NE(row.label[0], '\0') << row.name;
    if (row.kind != SettingKind::Text && row.access == SettingAccess::Editable) {
      EXPECT_LE(row.minimum, row.defaultValue) << row.name;
      EXPECT_LE(row.defaultValue, row.maximum) << row.name;
    }
  }
  EXPECT_EQ(FindSettingRow("rightclick"), FindSettingRow("RightClick"));
}

class SettingCliTest : public SettingsFormTest {};

TEST_F(SettingCliTest, DescribesEveryValueWithItsDefault) {
  key.values = {{"RightClick", 0}, {"BoardModel", std::string("QX-78")}};
  const std::string lines = DescribeSettings(Loaded());
  EXPECT_NE(lines.find("BoardModel = \"QX-78\" (default \"\", kept as it is)\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("RightClick = 0 (default 1)\n"), std::string::npos);
  EXPECT_NE(lines.find("TouchMode = 2 (default 2, not set)\n"), std::string::npos);
  EXPECT_NE(lines.find("ZoomSize = 360 (default 360, not set, kept as it is)\n"), std::string::npos);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), static_cast<long>(SettingRows().size()));
}

TEST_F(SettingCliTest, AssignmentsAreWrittenAllOrNone) {
  SettingsForm form = Loaded();
  CliOutcome outcome = RunAssignments(form, {"RightClick=0", "RightClick_Delayvalue=50"}, writer, server);
  EXPECT_EQ(outcome.exitStatus, 2);
  EXPECT_EQ(outcome.err, "RightClick_Delayvalue: Enter a number from 200 to 10000.\nnothing was changed\n");
  EXPECT_EQ(writer.writes, 0);

  for (const auto& [assignment, message] : std::vector<std::pair<std::string, std::string>>{
           {"NoSuch=1", "there is no setting named \"NoSuch\"\n"},
           {"RightClick", "\"RightClick\" is not NAME=VALUE\n"},
           {"ZoomSize=1", "ZoomSize: This value is kept as it is; it cannot be changed here.\n"}}) {
    SettingsForm fresh = Loaded();
    outcome = RunAssignments(fresh, {assignment}, writer, server);
    EXPECT_EQ(outcome.exitStatus, 2) << assignment;
    EXPECT_EQ(outcome.err, message + "nothing was changed\n");
  }
  EXPECT_EQ(writer.writes, 0);

  SettingsForm good = Loaded();
  outcome = RunAssignments(good, {"RightClick=0", "rightclick_delayvalue=1500"}, writer, server);
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "The settings are saved; the server uses them now.\n");
  EXPECT_EQ(std::get<int32_t>(key.values["RightClick_Delayvalue"]), 1500);

  writer.refusal = "the file is read-only";
  SettingsForm refused = Loaded();
  outcome = RunAssignments(refused, {"RightClick=1"}, writer, server);
  EXPECT_EQ(outcome.exitStatus, 1);
}

class OwnFolder final : public ProgramFolder {
 public:
  OwnFolder(std::string path, char separator) : path_(std::move(path)), separator_(separator) {}
  std::string ModulePath() override { return path_; }
  char Separator() override { return separator_; }
  bool FileExists(const std::string&) override { return false; }
  std::vector<std::string> FindFiles(const std::string&, const std::string&) override { return {}; }

 private:
  std::string path_;
  char separator_;
};

TEST(ServerProgramFolder, IsTheFolderAboveThisProgramsSettingFolder) {
  const struct {
    std::string own;
    char separator;
    std::string server;
  } cases[] = {
      {"C:\\Program Files\\QVX\\Setting\\QVX_Server_Setting.exe", '\\', "C:\\Program Files\\QVX\\QVX_Server.exe"},
      {"/opt/qvx/Setting/qvx_server_setting", '/', "/opt/qvx/qvx_server"},
      {"/Setting/qvx_server_setting", '/', "/qvx_server"},
      // No folder above: no server's folder to look in.
      {"Setting/qvx_server_setting", '/', ""},
      {"/qvx_server_setting", '/', ""},
      {"qvx_server_setting", '/', ""},
      {"", '/', ""},
  };
  for (const auto& c : cases) {
    OwnFolder own(c.own, c.separator);
    const std::string server = c.separator == '/' ? "qvx_server" : "QVX_Server.exe";
    EXPECT_EQ(ServerProgramFolder(own, server).ModulePath(), c.server) << c.own;
  }
}

TEST(IniCheck, TellsWhichLineCannotBeKept) {
  const struct {
    std::string text;
    std::size_t line;  // 0: fine
  } cases[] = {
      {"", 0},
      {"\xEF\xBB\xBF[QVX_Server]\r\nRightClick=0\r\n", 0},
      {"; comment\n# another\n\n[QVX_Server]\n  TouchMode = 2  \nEmpty=\n[Other]\nx=y", 0},
      {"[QVX_Server]\nRightClick 0\n", 2},
      {"[QVX_Server\nRightClick=0\n", 1},
      {"[QVX_Server]\n=5\n", 2},
      {std::string("[QVX_Server]\r\nRight\0Click=0\r\n", 28), 2},
      {"[QVX_Server]\rRightClick=0\rjunk", 3},
  };
  for (const auto& c : cases) {
    const std::optional<IniProblem> problem = FindIniProblem(c.text);
    if (c.line == 0) {
      EXPECT_FALSE(problem) << c.text << ": " << problem->what;
    } else {
      ASSERT_TRUE(problem) << c.text;
      EXPECT_EQ(problem->line, c.line) << c.text;
      EXPECT_EQ(problem->what.rfind("line " + std::to_string(c.line) + " ", 0), 0u) << problem->what;
    }
  }
}

}  // namespace
}  // namespace qvx
