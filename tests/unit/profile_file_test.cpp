#include "settings/profile_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qvx {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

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
  const std::string_view special = "[]=\r\n\"' \t\0"sv;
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

struct Write {
  const char* section;
  const char* key;
  std::string value;
};

struct WriteCase {
  const char* what;
  std::string before;
  std::vector<Write> writes;
  std::string after;
};

// The same rules are compared with the platform's own functions under Wine (tests/win32_profile).
TEST(ProfileFile, WritesAsThePlatformsProfileFunctionsDo) {
  const std::string longValue(10000, 'v');
  const WriteCase cases[] = {
      {"a new file", "", {{"S", "k", "1"}}, "[S]\r\nk=1\r\n"},
      {"replaced in place, the file in normal form",
       "[S]\n  a = 1 \nk=old\nz=2", {{"S", "k", "new"}}, "[S]\r\na=1\r\nk=new\r\nz=2\r\n"},
      {"a new key at the end of its section", "[S]\nk=1\n[T]\nx=1\n", {{"S", "j", "2"}},
       "[S]\r\nk=1\r\nj=2\r\n[T]\r\nx=1\r\n"},
      {"a new section at the end of the file", "[S]\nk=1", {{"New", "x", "2"}}, "[S]\r\nk=1\r\n[New]\r\nx=2\r\n"},
      {"names match without case, the file's spelling stays", "[Setting]\nRightClick=0\n",
       {{"sETTING", "rightclick", "1"}}, "[Setting]\r\nRightClick=1\r\n"},
      {"the first of a duplicate key", "[S]\nk=1\nk=2\n", {{"S", "k", "3"}}, "[S]\r\nk=3\r\nk=2\r\n"},
      {"the first of a duplicate section", "[S]\nk=1\n[s]\nj=1\n", {{"S", "j", "3"}},
       "[S]\r\nk=1\r\nj=3\r\n[s]\r\nj=1\r\n"},
      {"a key without '=' gets the value", "[S]\nk\n", {{"S", "k", "1"}}, "[S]\r\nk=1\r\n"},
      {"comments stay, blank lines go", "; note\n\n[S]\n# c = 1\n\nk=1\n", {{"S", "j", "2"}},
       "; note\r\n[S]\r\n# c=1\r\nk=1\r\nj=2\r\n"},
      {"keys before any section stay first", "top=1\n[S]\n", {{"S", "k", "1"}}, "top=1\r\n[S]\r\nk=1\r\n"},
      {"text after a header goes", "[S] note\nk=1\n", {{"S", "k", "2"}}, "[S]\r\nk=2\r\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[S]\nk=1\n", {{"S", "j", "2"}}, "\xEF\xBB\xBF[S]\r\nk=1\r\nj=2\r\n"},
      {"blanks before a written name or value go, after it stay", "[S]\nk=1\n", {{" S\t", " k ", "\t v  "}},
       "[S]\r\nk=v  \r\n"},
      {"a NUL ends a name or value", "[S]\nk=a\0b\n[T\0x]\n"s, {{"T", "j", "1"}}, "[S]\r\nk=a\r\n[T]\r\nj=1\r\n"},
      {"Ctrl-Z counts as a blank", "[S]\x1A\nk=v\x1A\n", {{"S", "j", "1"}}, "[S]\r\nk=v\r\nj=1\r\n"},
      {"a nameless line after a nameless one is dropped", "[S]\n=a\n=b\nk=v\n=c\n", {{"S", "j", "1"}},
       "[S]\r\n=a\r\nk=v\r\n=c\r\nj=1\r\n"},
      {"a 10000-character line kept whole", "[S]\nlong=" + longValue + "\n", {{"S", "k", "1"}},
       "[S]\r\nlong=" + longValue + "\r\nk=1\r\n"},
      {"several writes in turn", "", {{"A", "k", "1"}, {"B", "k", "2"}, {"A", "j", "3"}, {"A", "k", "4"}},
       "[A]\r\nk=4\r\nj=3\r\n[B]\r\nk=2\r\n"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileFile file(c.before);
    for (const Write& w : c.writes) file.WriteString(w.section, w.key, w.value);
    EXPECT_EQ(file.Text(), c.after);
  }
}

// The settings program's rewrites keep the blank lines; reads see the same keys either way.
TEST(ProfileFile, BlankLinesKeptWhereAsked) {
  const WriteCase cases[] = {
      {"comments and blank lines stay", "; note\n\n[S]\n# c = 1\n\nk=1\n", {{"S", "j", "2"}},
       "; note\r\n\r\n[S]\r\n# c=1\r\n\r\nk=1\r\nj=2\r\n"},
      {"a new key comes before the blank lines that part its section from the next",
       "[S]\r\nk=1\r\n\r\n\r\n[T]\r\nx=1\r\n", {{"S", "j", "2"}}, "[S]\r\nk=1\r\nj=2\r\n\r\n\r\n[T]\r\nx=1\r\n"},
      {"a blank line between nameless lines does not part them", "[S]\n=a\n\n=b\n", {{"S", "k", "1"}},
       "[S]\r\n=a\r\nk=1\r\n\r\n"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileFile file(c.before, ProfileFile::BlankLines::Kept);
    for (const Write& w : c.writes) file.WriteString(w.section, w.key, w.value);
    EXPECT_EQ(file.Text(), c.after);
    for (const char* key : {"k", "", "x"}) {
      EXPECT_EQ(ProfileFile(c.before, ProfileFile::BlankLines::Kept).Find("S", key), ProfileFile(c.before).Find("S", key));
    }
  }
}

TEST(ProfileFile, WritingTheValueAKeyHoldsChangesNothing) {
  ProfileFile file("[S]\n  k = v \n");
  EXPECT_FALSE(file.WriteString("s", "K", "v"));
  EXPECT_FALSE(file.WriteString("S", "k", " v"));
  EXPECT_TRUE(file.WriteString("S", "k", "v "));  // blanks after a value are written
  EXPECT_TRUE(file.WriteString("S", "k", "\"v\""));  // the value as held, quotes and all
  EXPECT_FALSE(file.WriteString("S", "k", "\"v\""));
}

TEST(ProfileFile, ReadStringFillsTheCallersBufferAsThePlatformDoes) {
  const ProfileFile file("[S]\nk=\"" + std::string(300, 'q') + "\"\nshort=abcdef\nempty=\nnone\n");
  EXPECT_EQ(file.ReadString("S", "k", "d"), std::string(259, 'q'));  // quotes dropped, then cut to 259
  EXPECT_EQ(file.ReadString("S", "short", "d", 4), "abc");
  EXPECT_EQ(file.ReadString("S", "empty", "d"), "");
  EXPECT_EQ(file.ReadString("S", "none", "d"), "d");
  EXPECT_EQ(file.ReadString(" s ", " SHORT\t", "d"), "abcdef");
  // A default is taken like a value: blanks after it and a pair of quotes go, and it is cut too.
  EXPECT_EQ(file.ReadString("S", "missing", "  def  "), "  def");
  EXPECT_EQ(file.ReadString("S", "missing", "\"def\""), "def");
  EXPECT_EQ(file.ReadString("S", "missing", "abcdef", 4), "abc");
  // The whole value stays available to the settings source, which has its own limit.
  EXPECT_EQ(file.Find("S", "k"), std::string(300, 'q'));
}

TEST(ProfileFile, ReadIntAsThePlatformsIntegerRead) {
  const struct {
    const char* value;
    uint32_t expected;
  } cases[] = {
      {"12", 12},           {"  12abc", 12},       {"-5", 4294967291u},         {"+3", 3},
      {"0x10", 16},         {"0X10", 0},           {"-0x10", 4294967280u},      {"0x", 0},
      {"010", 10},          {"99999999999", 1215752191u},                       {"4294967295", 4294967295u},
      {"abc", 0},           {"- 5", 0},            {"\"7\"", 7},              {"1.9", 1},
      {"\x1F" "12", 12},   {"\x01-5", 4294967291u},
      {"777777777777777777777777777777777", 3519487089u},  // only the first 29 characters count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ProfileFile("[S]\nk=" + std::string(c.value) + "\n").ReadInt("S", "k", 77), c.expected);
  }
  const ProfileFile file("[S]\nempty=\nquoted=\"\"\nnovalue\n");
  for (const char* key : {"empty", "quoted", "novalue", "missing"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(file.ReadInt("S", key, -3), static_cast<uint32_t>(-3));
  }
}

// atof is compared with the C library itself, which runs in the "C" locale here.
TEST(CConversions, AtofAsTheCLibraryReadsInTheCLocale) {
  const char* texts[] = {"659189.941406", "  -12.5e1x", "+3", ".5", "5.", "-.e1", "e5", "1e", "1e+", "abc", "",
                         "0x10", "0X1p3", "-0x.8p1", "0x", "0xg", "0x-1", "--5", "-+5", "inf", "-INFINITY",
                         "nan", "NaN(12)", "1e999", "-1e999", "1e-999", "4.9e-324", "1e-310",
                         "17976931348623157e292", "17976931348623159e292", "0x1p2000", "0x1p-1080",
                         "\v\f\r 7"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const double expected = std::strtod(text, nullptr);
    const double actual = AtofValue(text);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(actual));
    } else {
      EXPECT_EQ(actual, expected);
      // The sign of a zero from text without a number differs between C libraries; it matters nowhere.
      if (expected != 0.0) {
        EXPECT_EQ(std::signbit(actual), std::signbit(expected));
      }
    }
  }
  EXPECT_EQ(AtofValue(std::string(400, '9')), std::numeric_limits<double>::infinity());
  EXPECT_EQ(AtofValue("0." + std::string(400, '0') + "1"), 0.0);
}

TEST(CConversions, AtoiTakesWhatFitsIn32Bits) {
  const struct {
    const char* text;
    std::optional<int32_t> expected;
  } cases[] = {
      {"12", 12},         {" \t-7x", -7},    {"+3", 3},      {"abc", 0},        {"", 0},
      {"3.9", 3},         {"0x10", 0},        {"- 1", 0},     {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},       {"2147483648", std::nullopt},      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AtoiValue(c.text), c.expected);
  }
}

TEST(CConversions, FixedTextIsPrintfsSixDecimals) {
  const double values[] = {65.918994140625 * 10000, 0.0078125 /* a tie, to even */, -0.0, 0.0000005, -123.4567845,
                           1e300, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(), 2147483648.0};
  for (const double value : values) {
    char expected[kFixedTextMaxChars + 1];
    std::snprintf(expected, sizeof(expected), "%f", value);
    EXPECT_EQ(FixedText(value), expected);
  }
  EXPECT_EQ(FixedText(-std::numeric_limits<double>::max()).size(), kFixedTextMaxChars);
  EXPECT_EQ(FixedText(65.918994140625 * 10000), "659189.941406");
}

// A private folder for the tests that use real files.
class TempFolder {
 public:
  TempFolder() {
    static int next = 0;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("qvx-profile-test-" + std::to_string(stamp) + "-" + std::to_string(next++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(PrivateProfile, EachCallReadsTheFileAsItIsNow) {
  const TempFolder folder;
  const std::string path = folder.Path("a.ini");
  PrivateProfile profile(SystemProfileStorage(), path);
  EXPECT_EQ(profile.ReadString("S", "k", "missing file"), "missing file");
  EXPECT_EQ(profile.ReadInt("S", "k", 5), 5u);
  ASSERT_TRUE(profile.WriteString("S", "k", "1"));
  EXPECT_EQ(Contents(path), "[S]\r\nk=1\r\n");
  Put(path, "[S]\nk=2\n[Main]\nLanguage=1031\n");  // changed behind our back
  EXPECT_EQ(profile.ReadInt("S", "k", 5), 2u);
  ASSERT_TRUE(profile.WriteString("S", "j", "3"));
  EXPECT_EQ(Contents(path), "[S]\r\nk=2\r\nj=3\r\n[Main]\r\nLanguage=1031\r\n");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"a.ini"});  // no temporary file left beside it
}

TEST(PrivateProfile, AnUnchangedValueIsNotWrittenAgain) {
  const TempFolder folder;
  const std::string path = folder.Path("a.ini");
  Put(path, "[S]\nk = 1\n");
  EXPECT_TRUE(PrivateProfile(SystemProfileStorage(), path).WriteString("S", "k", "1"));
  EXPECT_EQ(Contents(path), "[S]\nk = 1\n");
}

TEST(PrivateProfile, AFileThatCannotBeReadIsNeverReplaced) {
  const TempFolder folder;
  // A folder where the file should be: it exists, and reading it fails.
  const std::string path = folder.Path("a.ini");
  std::filesystem::create_directory(path);
  PrivateProfile profile(SystemProfileStorage(), path);
  EXPECT_EQ(profile.ReadString("S", "k", "d"), "d");
  EXPECT_FALSE(profile.WriteString("S", "k", "1"));
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(ProfileStorage, AFolderIsCreatedOnlyAsTheLastLevel) {
  const TempFolder folder;
  SystemProfileStorage().EnsureFolder(folder.Path("one"));
  SystemProfileStorage().EnsureFolder(folder.Path("missing/two"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path("one")));
  EXPECT_FALSE(std::filesystem::exists(folder.Path("missing")));
  EXPECT_FALSE(PrivateProfile(SystemProfileStorage(), folder.Path("missing/a.ini")).WriteString("S", "k", "1"));
  EXPECT_FALSE(std::filesystem::exists(folder.Path("missing")));
}

#if !defined(_WIN32)
TEST(ProfileStorage, AReplacedFileKeepsItsPermissions) {
  const TempFolder folder;
  const std::string path = folder.Path("a.ini");
  Put(path, "[S]\nk=1\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

  ASSERT_TRUE(PrivateProfile(SystemProfileStorage(), path).WriteString("S", "k", "2"));
  EXPECT_EQ(Contents(path), "[S]\r\nk=2\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(folder.Names().size(), 1u);  // no temporary file left
}

TEST(ProfileStorage, AFileTheUserMayNotWriteIsLeftAlone) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root, which may write any file";
  const TempFolder folder;
  const std::string path = folder.Path("a.ini");
  Put(path, "[S]\nk=1\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(PrivateProfile(SystemProfileStorage(), path).WriteString("S", "k", "2"));
  EXPECT_EQ(Contents(path), "[S]\nk=1\n");
}
#endif

}  // namespace
}  // namespace qvx
