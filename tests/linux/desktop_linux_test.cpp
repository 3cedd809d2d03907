// The Linux desktop's helpers that need no display: language texts decoded from their code page,
// and the XDG autostart entry that stands for the Run value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/autorun_xdg.h"
#include "platform/linux/text_decoding.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace qvx {
namespace {

TEST(TextDecoding, LanguageFileBytesAreDecodedFromTheirCodePage) {
  struct Case {
    UiText text;
    std::string utf8;
  } cases[] = {
      {UiText("Kalibrieren", 1252), "Kalibrieren"},
      {UiText("\xDC" "ber \xE4" "ndern", 1252), "\xC3\x9C" "ber \xC3\xA4" "ndern"},   // Über ändern
      {UiText("\xD0\xA3\xD7\xBC\xEA", 936), "\xE6\xA0\xA1\xE5\x87\x86"},             // 校准 and a cut byte
      {UiText("\xDF\xF2", 1251), "\xD0\xAF\xD1\x82"},                                  // Ят
      {UiText("caf\xC3\xA9"), "caf\xC3\xA9"},                                          // built in: UTF-8 as is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.bytes);
    std::string decoded = DecodeUiText(c.text);
    if (c.text.codePage == 936) {
      EXPECT_EQ(decoded, c.utf8 + "\xEF\xBF\xBD");  // the last byte starts a character that never comes
    } else {
      EXPECT_EQ(decoded, c.utf8);
    }
  }
}

TEST(TextDecoding, AnUnknownCodePageKeepsAsciiAndReplacesTheRest) {
  EXPECT_EQ(DecodeUiText(UiText("ab\xFF", 4242)), "ab\xEF\xBF\xBD");
}

class XdgAutoRunTest : public ::testing::Test {
 protected:
  std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  test::TempFolder folder_;
  const std::filesystem::path dir_{folder_.path()};
};

TEST_F(XdgAutoRunTest, RegisteringWritesTheEntryAndItsPresenceIsTheCheck) {
  const std::filesystem::path folder = dir_ / "config/autostart";
  auto autoRun = MakeXdgAutoRun(folder.string());
  EXPECT_FALSE(autoRun->IsRegistered());
  EXPECT_TRUE(autoRun->Unregister());  // an absent entry counts as removed
  ASSERT_TRUE(autoRun->Register("\"/opt/qvx 1/qvx_server\""));
  EXPECT_TRUE(autoRun->IsRegistered());
  const std::string entry = Read(folder / kAutostartFileName);
  EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(entry.find("\nExec=\"/opt/qvx 1/qvx_server\"\n"), std::string::npos) << entry;
  // A removed program leaves an entry the session skips.
  EXPECT_NE(entry.find("\nTryExec=/opt/qvx 1/qvx_server\n"), std::string::npos) << entry;
  EXPECT_FALSE(std::filesystem::exists(folder / (std::string(kAutostartFileName) + ".tmp")));
  ASSERT_TRUE(autoRun->Unregister());
  EXPECT_FALSE(autoRun->IsRegistered());
}

TEST_F(XdgAutoRunTest, ThePathIsQuotedSoThatNoCharacterOfItStartsAnotherCommand) {
  EXPECT_NE(AutostartEntry("\"/a/$HOME`x`\\b%c\"").find("\nExec=\"/a/\\\\$HOME\\\\`x\\\\`\\\\\\\\b%%c\"\n"),
            std::string::npos)
      << AutostartEntry("\"/a/$HOME`x`\\b%c\"");
  EXPECT_EQ(AutostartEntry("\"/a\nType=x\"").find("\nType=x"), std::string::npos);
  EXPECT_NE(AutostartEntry("\"/a\\b\"").find("\nTryExec=/a\\\\b\n"), std::string::npos);
}

TEST_F(XdgAutoRunTest, TheFolderFollowsXdgConfigHomeThenHome) {
  test::ScopedEnvironment env;
  env.Set("XDG_CONFIG_HOME", "/cfg");
  env.Set("HOME", "/home/u");
  EXPECT_EQ(AutostartFolder(), "/cfg/autostart");
  env.Set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(AutostartFolder(), "/home/u/.config/autostart");
  env.Set("XDG_CONFIG_HOME", "relative");  // not absolute: ignored, as the base directory rules say
  EXPECT_EQ(AutostartFolder(), "/home/u/.config/autostart");
}

TEST_F(XdgAutoRunTest, AFolderThatCannotBeMadeRefusesTheRegistration) {
  std::filesystem::create_directories(dir_);
  std::ofstream(dir_ / "file") << "x";
  auto autoRun = MakeXdgAutoRun((dir_ / "file/autostart").string());
  EXPECT_FALSE(autoRun->Register("\"/x\""));
  EXPECT_FALSE(autoRun->IsRegistered());
}

}  // namespace
}  // namespace qvx
