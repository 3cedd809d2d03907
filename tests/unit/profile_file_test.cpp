#include "settings/profile_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace qvx {
namespace {

using namespace std::string_literals;

struct LookupCase {
  const char* what;
  std::string text;
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

TEST(ProfileFile, ReadsKeysAsThePlatformsProfileFunctionsDo) {
  const LookupCase cases[] = {
      {"plain", "[S]\nk=v\n", "S", "k", "v"},
      {"section and key ignore case", "[Setting]\nRightClick=1\n", "sETTING", "rightclick", "1"},
      {"spaces around = and the line", "[S]\n  k \t=  v w  \n", "S", "k", "v w"},
      {"space inside a key name stays", "[S]\nk 6 = x\n", "S", "k 6", "x"},
      {"CRLF", "[S]\r\na=1\r\nb=2\r\n", "S", "b", "2"},
      {"a lone CR ends a line", "[S]\ra=1\rb=2", "S", "b", "2"},
      {"no newline at the end", "[S]\nk=last", "S", "k", "last"},
      {"value keeps its own '='", "[S]\nk=a=b\n", "S", "k", "a=b"},
      {"empty value is present and empty", "[S]\nk=\n", "S", "k", ""},
      {"first of a duplicate key wins", "[S]\nk=1\nk=2\n", "S", "k", "1"},
      {"only the first section of a name is searched", "[S]\na=1\n[T]\n[s]\nb=2\n", "S", "b", std::nullopt},
      {"duplicate section does not override", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "1"},
      {"key without '=' reads as missing", "[S]\nk\n", "S", "k", std::nullopt},
      {"key without '=' hides a later value", "[S]\nk\nk=2\n", "S", "k", std::nullopt},
      {"missing key", "[S]\nk=1\n", "S", "other", std::nullopt},
      {"missing section", "[S]\nk=1\n", "T", "k", std::nullopt},
      {"key of another section", "[S]\nk=1\n[T]\n", "T", "k", std::nullopt},
      {"double quotes dropped", "[S]\nk=\"a b\"\n", "S", "k", "a b"},
      {"single quotes dropped", "[S]\nk='a'\n", "S", "k", "a"},
      {"only the outer pair goes", "[S]\nk=\"a\" b\"\n", "S", "k", "a\" b"},
      {"unpaired quote stays", "[S]\nk=\"half\n", "S", "k", "\"half"},
      {"empty quotes", "[S]\nk=\"\"\n", "S", "k", ""},
      {"blanks inside the brackets", "[ S ]\nk=1\n", "S", "k", "1"},
      {"text after the bracket ignored", "[S] note\nk=1\n", "S", "k", "1"},
      {"the last bracket closes the name", "[S]]\nk=1\n", "S]", "k", "1"},
      {"unclosed header stays in the section before", "[S]\n[T\nk=1\n", "S", "k", "1"},
      {"indented header", "\t[S]\t\nk=1\n", "S", "k", "1"},
      {"lines before any section", "k=0\n[S]\n", "", "k", "0"},
      {"UTF-8 byte-order mark skipped", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "1"},
      {"a NUL ends the value, not the file", "[S]\nk=ab\0cd\nn=2\n"s, "S", "k", "ab"},
      {"lines after a NUL still count", "[S]\nk=ab\0cd\nn=2\n"s, "S", "n", "2"},
      {"comment lines are not keys that are looked up", "[S]\n;k=1\nk=2\n", "S", "k", "2"},
      {"empty file", "", "S", "k", std::nullopt},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ProfileFile(c.text).Find(c.section, c.key), c.expected);
  }
}

TEST(ProfileFile, GetStringFallsBackOnlyWhenTheKeyIsMissing) {
  const ProfileFile file("[S]\nempty=\nnovalue\n");
  EXPECT_EQ(file.GetString("S", "empty", "def"), "");
  EXPECT_EQ(file.GetString("S", "novalue", "def"), "def");
  EXPECT_EQ(file.GetString("S", "absent", "def"), "def");
  EXPECT_EQ(ProfileFile{}.GetString("S", "k", "def"), "def");
}

TEST(ProfileFile, LoadReplacesWhatWasHeld) {
  ProfileFile file("[S]\nold=1\n");
  file.Load("[S]\nnew=2\n");
  EXPECT_EQ(file.Find("S", "old"), std::nullopt);
  EXPECT_EQ(file.Find("S", "new"), "2");
}

TEST(ProfileFile, VeryLongLinesAreKeptWhole) {
  const std::string value(1 << 20, 'x');
  const ProfileFile file("[S]\nlong=" + value + "\nafter=1");
  EXPECT_EQ(file.Find("S", "long"), value);
  EXPECT_EQ(file.Find("S", "after"), "1");
  const ProfileFile header("[" + value + "]\nk=1\n");
  EXPECT_EQ(header.Find(value, "k"), "1");
}

TEST(ProfileFile, BinaryGarbageNeverBreaksTheReader) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byte(0, 255);
  // Bytes weighted towards the characters the reader cares about, so headers and keys do appear.
  const std::string_view special = "[]=\r\n\"' \t\0";
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const int length = byte(random) * 8;
    for (int i = 0; i < length; ++i) {
      const int b = byte(random);
      text.push_back(b < 96 ? special[static_cast<std::size_t>(b) % special.size()] : static_cast<char>(b));
    }
    text += "\n[tail section]\nk=ok";
    const ProfileFile file(text);
    SCOPED_TRACE(round);
    // Whatever came before, a well-formed section after it is still read.
    EXPECT_EQ(file.Find("Tail Section", "k"), "ok");
    for (const char* section : {"", "S", "]", "\""}) file.GetString(section, "", "d");
  }
}

}  // namespace
}  // namespace qvx
