// Our private-profile reader and writer against the platform's own functions: each case puts the
// same bytes into two files, makes the same calls on both, one file through GetPrivateProfileStringA,
// GetPrivateProfileIntA and WritePrivateProfileStringA and the other through PrivateProfile on the
// real files, and requires the same results and, after every write, the same bytes on disk.
//
// These cases are why the program uses our implementation on Windows too: it gives the platform's
// results and bytes on every one of them, and it also writes each save as one whole file replaced at
// once, where the platform's functions rewrite the file once per key.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/profile_storage.h"
#include "platform_cache.h"
#include "settings/profile_file.h"

namespace qvx {
namespace {

using namespace std::string_literals;

struct Op {
  enum Kind { String, Int, Write } kind;
  std::string section;
  std::string key;
  std::string value;  // the default of a read, the value of a write
  std::size_t buffer = ProfileFile::kValueBufferBytes;
};

Op Str(std::string section, std::string key, std::string defaultValue = "dflt",
       std::size_t buffer = ProfileFile::kValueBufferBytes) {
  return {Op::String, std::move(section), std::move(key), std::move(defaultValue), buffer};
}
Op Int(std::string section, std::string key, int32_t defaultValue = 77) {
  return {Op::Int, std::move(section), std::move(key), std::to_string(defaultValue)};
}
Op Put(std::string section, std::string key, std::string value) {
  return {Op::Write, std::move(section), std::move(key), std::move(value)};
}

std::optional<std::string> FileBytes(const std::string& path) {
  const ProfileStorage::FileText file = SystemProfileStorage().Read(path);
  if (file.status != ProfileStorage::ReadStatus::Ok) return std::nullopt;
  return file.bytes;
}

bool PutFile(const std::string& path, const std::string& bytes) {
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  ::CloseHandle(file);
  return ok;
}

std::string Printable(const std::optional<std::string>& bytes) {
  if (!bytes) return "(no file)";
  std::string out;
  for (const char c : *bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%02x", b);
      out += hex;
    }
  }
  return out.size() > 400 ? out.substr(0, 400) + "..." : out;
}

class ProfileAgainstWin32 : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char temp[MAX_PATH];
    const DWORD n = ::GetTempPathA(sizeof(temp), temp);
    folder_ = std::string(temp, n) + "qvx-profile-" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(folder_.c_str(), nullptr);
  }
  static void TearDownTestSuite() {
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((folder_ + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        ::DeleteFileA((folder_ + "\\" + found.cFileName).c_str());
      } while (::FindNextFileA(search, &found));
      ::FindClose(search);
    }
    ::RemoveDirectoryA(folder_.c_str());
  }

  // A fresh pair of files for every case: the platform caches the files it has read, and a name
  // never seen before can never be served from that cache.
  void Compare(const std::optional<std::string>& initial, const std::vector<Op>& ops) {
    const std::string stem = folder_ + "\\case" + std::to_string(next_++);
    const std::string nativePath = stem + "-native.ini";
    const std::string oursPath = stem + "-ours.ini";
    if (initial) {
      ASSERT_TRUE(PutFile(nativePath, *initial));
      ASSERT_TRUE(PutFile(oursPath, *initial));
    }
    PrivateProfile ours(SystemProfileStorage(), oursPath);
    for (std::size_t i = 0; i < ops.size(); ++i) {
      const Op& op = ops[i];
      SCOPED_TRACE("call " + std::to_string(i) + " [" + Printable(op.section) + "] " + Printable(op.key) + " = " +
                   Printable(op.value));
      switch (op.kind) {
        case Op::String: {
          std::vector<char> buffer(op.buffer + 1, 'Z');
          const DWORD n = ::GetPrivateProfileStringA(op.section.c_str(), op.key.c_str(), op.value.c_str(),
                                                     buffer.data(), static_cast<DWORD>(op.buffer), nativePath.c_str());
          EXPECT_EQ(Printable(ours.ReadString(op.section, op.key, op.value, op.buffer)),
                    Printable(std::string(buffer.data(), n)));
          break;
        }
        case Op::Int: {
          const UINT native = ::GetPrivateProfileIntA(op.section.c_str(), op.key.c_str(), std::stoi(op.value),
                                                      nativePath.c_str());
          EXPECT_EQ(ours.ReadInt(op.section, op.key, std::stoi(op.value)), native);
          break;
        }
        case Op::Write: {
          const bool native = ::WritePrivateProfileStringA(op.section.c_str(), op.key.c_str(), op.value.c_str(),
                                                           nativePath.c_str()) != FALSE;
          MarkChanged(nativePath);
          EXPECT_EQ(ours.WriteString(op.section, op.key, op.value), native);
          EXPECT_EQ(Printable(FileBytes(oursPath)), Printable(FileBytes(nativePath)));
          break;
        }
      }
    }
  }

  static std::string folder_;
  int next_ = 0;
};

std::string ProfileAgainstWin32::folder_;

// The calls most cases make: hits, misses, other spellings, a replaced key, an added key and section.
std::vector<Op> UsualCalls() {
  return {Str("S", "k"),         Str("s", "K"),          Str("S", "missing"), Str("T", "k"),
          Str("S", "empty"),     Int("S", "k"),          Int("S", "n"),       Int("S", "missing"),
          Put("S", "k", "new"),  Put("S", "added", "1"), Put("New", "x", "2"), Str("S", "k"),
          Str("New", "X"),       Put("S", "k", "new")};
}

struct FileCase {
  const char* what;
  std::optional<std::string> bytes;
};

TEST_F(ProfileAgainstWin32, AwkwardFilesGiveTheSameResultsAndBytes) {
  const std::string longValue(10000, 'v');
  const FileCase cases[] = {
      {"no file", std::nullopt},
      {"empty file", ""},
      {"CRLF", "[S]\r\nk=v\r\nn=12\r\nempty=\r\n[T]\r\nk=t\r\n"},
      {"LF", "[S]\nk=v\nn=12\nempty=\n[T]\nk=t\n"},
      {"lone CR", "[S]\rk=v\rn=12\r"},
      {"no newline at the end", "[S]\nk=v\nn=12"},
      {"header as the last line", "[T]\nk=1\n[S]"},
      {"spaces around = and names", "  [ S ]  \n  k   =   v w  \n\tn\t=\t 12 \t\n"},
      {"duplicate keys", "[S]\nk=first\nK=second\nk=third\n"},
      {"duplicate sections", "[S]\nk=first\n[T]\nk=t\n[s]\nk=second\nadded=there\n"},
      {"empty values", "[S]\nk=\nn=\nempty=\n"},
      {"key without =", "[S]\nk\nn\nk=later\n"},
      {"blank lines and comments", "\n\n[S]\n\n; a comment = 1\n# another\nk=v\n\n\n[T]\n\n"},
      {"lines before any section", "k=top\n[S]\nk=v\n"},
      {"quotes", "[S]\nk=\"quoted\"\nn='12'\nempty=\"\"\nhalf=\"x\n"},
      {"text after the header", "[S] trailing text\nk=v\n"},
      {"unclosed header", "[S\nk=v\n[S]\nn=1\n"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[S]\r\nk=v\r\n"},
      {"NUL bytes", "[S]\nk=v\0tail\nn=1\0\n\0\n[T\0x]\nk=t\n"s},
      {"lines of only '='", "[S]\n=a\n=b\nk=v\n=c\n\0\n=d\n"s},
      {"10000-character value", "[S]\nk=" + longValue + "\nn=12\n"},
      {"10000-character key and section", "[" + longValue + "]\n" + longValue + "=1\n[S]\nk=v\n"},
      {"value longer than the buffer", "[S]\nk=\"" + std::string(300, 'q') + "\"\nn=" + std::string(300, '7') + "\n"},
      {"binary garbage", "\x01\x02[S\x7F]\xFF\xFE=\x80\n[S]\nk=\x90\x81\x8D\xA0v\xA0\x1A\nn=\x1F" "12\n\x1A"},
      {"the calibration file", "[CheckPointData]\r\nLenX=896\r\nPX=659189.941406\r\nAD=0\r\n[Setting]\r\n"
                               "ShortCutKeys=0\r\nRightClick=1\r\n[Main]\r\nLanguage=1031\r\n"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    Compare(c.bytes, UsualCalls());
  }
}

TEST_F(ProfileAgainstWin32, DefaultsBuffersAndNumbersAsThePlatformReadsThem) {
  const std::string file = "[S]\nk=abcdef\nq=\"abcdef\"\nspace=\" v \"\nempty=\nnone\n";
  Compare(file, {Str("S", "k", "d", 4), Str("S", "q", "d", 4), Str("S", "k", "d", 1), Str("S", "missing", "abcdef", 4),
                 Str("S", "missing", "def  "), Str("S", "missing", "  def"), Str("S", "missing", "\"def\""),
                 Str("S", "missing", "'d' "), Str("S", "space"), Str("S", "empty"), Str("S", "none"),
                 Str("S", "missing", ""), Str(" S ", " k "), Str("S\t", "k "), Int(" S", "k\t")});

  const char* numbers[] = {"12", "  12abc", "-5", "+3", "0x10", "0X10", "-0x10", "0x", "0xg", "010", "99999999999",
                           "-99999999999", "4294967295", "18446744073709551617", "", "abc", "- 5", "--5", "\"7\"",
                           "\"\"", "1.9", "0x7fffffff", "0xFFFFFFFFF"};
  std::string text = "[N]\n";
  std::vector<Op> reads;
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    text += "v" + std::to_string(i) + "=" + numbers[i] + "\n";
    reads.push_back(Int("N", "v" + std::to_string(i), -3));
  }
  Compare(text, reads);
}

TEST_F(ProfileAgainstWin32, WrittenNamesAndValuesAsThePlatformWritesThem) {
  Compare("[S]\nk=v\n", {Put(" S ", " k ", "  padded  "), Put("s", "K", "padded"), Put("S", "k", "padded "),
                         Put("S", "k", "\t\v\fv\f"), Put("S", "k", "\"q\""), Str("S", "k"), Put("S", "e", ""),
                         Put("S", "e", ""), Put(" T \t", " j ", "x"), Put("T", "j", "y"), Put("S \t", "j2\t", "x"),
                         Put("Fresh Section", "Key Name", "a b"), Put("S", "long", std::string(1000, 'L')),
                         Str("S", "long")});
  // An unchanged value leaves a file as it was, LF lines and spaces included.
  Compare("[S]\n  k = v \n\n", {Put("S", "k", "v"), Put("S", "k", " v"), Put("S", "k", "w")});
}

// Random files weighted towards the characters the rules care about, with reads and writes of a few
// short names, so that sections and keys do collide with what is asked.
TEST_F(ProfileAgainstWin32, RandomFilesGiveTheSameResultsAndBytes) {
  // Bytes above 0x7F reach the platform's reader through the ANSI code page; Wine's default, 1252,
  // maps each one to a character and back.
  if (::GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << ::GetACP() << ", not 1252";
  std::mt19937 random(20240611);
  const std::vector<std::string> pieces = {"[", "]", "=", "\r", "\n", "\r\n", " ", "\t", "\x1A", ";", "\"", "'", "\0"s,
                                           "S", "s", "T", "k", "K", "n", "12", "v", "[S]", "[T]\n", "k=", "\n=", "0x"};
  // Names and values as a caller may pass them, with blanks around.
  const std::vector<std::string> names = {"S", " s ", "T\t", "k", "K ", " n", "x"};
  const std::vector<std::string> values = {"1", " 1 ", "\"1\"", "\t1", "", "1  ", "x=y", "[z]"};
  std::uniform_int_distribution<std::size_t> pick(0, 1000);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const std::size_t length = pick(random) % 100;
    for (std::size_t i = 0; i < length; ++i) {
      const std::size_t r = pick(random);
      text += r < 700 ? pieces[r % pieces.size()] : std::string(1, static_cast<char>(r % 256));
    }
    std::vector<Op> ops;
    for (int i = 0; i < 6; ++i) {
      const std::string& section = names[pick(random) % 3];
      const std::string& key = names[3 + pick(random) % 4];
      switch (pick(random) % 3) {
        case 0: ops.push_back(Str(section, key)); break;
        case 1: ops.push_back(Int(section, key)); break;
        default: ops.push_back(Put(section, key, values[pick(random) % values.size()])); break;
      }
    }
    SCOPED_TRACE("round " + std::to_string(round) + ": " + Printable(text));
    Compare(text, ops);
  }
}

}  // namespace
}  // namespace qvx
