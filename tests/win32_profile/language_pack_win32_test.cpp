// A UTF-16 language file (with its byte-order mark) read through the language pack on the real files
// and ports, against the platform's GetPrivateProfileStringA on the same file: the same texts, once
// the platform's ANSI result and our UTF-8 are in one encoding. Also the program folder port's
// listing of the folder's language files.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tray_menu.h"
#include "common/menu_model.h"
#include "platform/profile_storage.h"
#include "platform/program_folder.h"
#include "settings/language_pack.h"

namespace qvx {
namespace {

std::string Utf16File(const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  for (const wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return bytes;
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

std::string Utf8FromWide(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string Utf8FromAnsi(const std::string& ansi) {
  if (ansi.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
  return Utf8FromWide(wide);
}

// Whether the platform's ANSI functions can give every character of `text`.
bool AnsiHolds(const std::wstring& text) {
  BOOL lost = FALSE;
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0,
                        nullptr, &lost);
  return lost == FALSE;
}

// The tray menu as the program defines it.
Menu Menu128() { return BuiltInTrayMenu(); }

class LanguagePackWin32 : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    const DWORD n = ::GetTempPathA(sizeof(temp), temp);
    folder_ = std::string(temp, n) + "qvx-language-" + std::to_string(::GetCurrentProcessId());
    ASSERT_TRUE(::CreateDirectoryA(folder_.c_str(), nullptr));
  }
  void TearDown() override {
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((folder_ + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        ::RemoveDirectoryA((folder_ + "\\" + found.cFileName).c_str());
        ::DeleteFileA((folder_ + "\\" + found.cFileName).c_str());
      } while (::FindNextFileA(search, &found));
      ::FindClose(search);
    }
    ::RemoveDirectoryA(folder_.c_str());
  }

  LanguagePlaces Places() const { return {folder_, '\\', MAX_PATH - 1, folder_ + "\\qvx.cfg", ""}; }

  std::string folder_;
};

TEST_F(LanguagePackWin32, AUtf16FileGivesThePlatformsTexts) {
  const std::wstring text =
      L"[Language]\r\nLanguage=1031\r\n"
      L"[Text]\r\n0=Neu kalibrieren!\r\n6=Verbunden \x00FC\x00E4\x00F6\x00DF!\r\n"
      L"7=  Getrennt  \r\n8=\"Zitat\"\r\n9=\r\n"
      L"[128]\r\n|0=QVX Server \x00C4\r\n|0|0=Sprache\r\n32773=Kalibrierung \x00C9\r\n32774=Beenden\r\n32768=\r\n";
  if (!AnsiHolds(text)) GTEST_SKIP() << "the ANSI code page here cannot hold the file's letters";
  const std::string path = folder_ + "\\Deutsch.lng";
  ASSERT_TRUE(PutFile(path, Utf16File(text)));
  if (::GetPrivateProfileIntA("Language", "Language", 0, path.c_str()) != 1031) {
    GTEST_SKIP() << "the platform's profile functions do not read UTF-16 files here";
  }

  LanguagePack pack(SystemProfileStorage(), SystemProgramFolder(), Places());
  pack.SelectStartupLanguage(1031);
  ASSERT_EQ(pack.CurrentLanguageFile(), path);

  const auto native = [&path](const char* section, const std::string& key) {
    char buffer[1024];
    const DWORD n = ::GetPrivateProfileStringA(section, key.c_str(), "", buffer, sizeof(buffer), path.c_str());
    return Utf8FromAnsi(std::string(buffer, n));
  };
  for (int k = 0; k <= 10; ++k) {
    const std::string key = std::to_string(k);
    SCOPED_TRACE(key);
    const std::string expected = native("Text", key);
    const UiText ours = pack.GetLangText(key.c_str(), "built-in");
    EXPECT_EQ(ours.bytes, expected.empty() ? "built-in" : expected);
    EXPECT_TRUE(ours.IsUtf8());
  }
  EXPECT_EQ(pack.GetLangText("6", "").bytes, "Verbunden üäöß!");

  Menu menu = Menu128();
  pack.BuildLanguageMenu(menu[0].submenu[0].submenu);
  pack.TranslateMenu(menu, Menu128(), 128);
  EXPECT_EQ(menu[0].text.bytes, native("128", "|0"));
  EXPECT_EQ(menu[0].submenu[0].text.bytes, native("128", "|0|0"));
  EXPECT_EQ(FindCommand(menu, 32773)->text.bytes, native("128", "32773"));
  EXPECT_EQ(FindCommand(menu, 32774)->text.bytes, native("128", "32774"));
  EXPECT_EQ(FindCommand(menu, 32768)->text.bytes, "Setting");
  EXPECT_EQ(FindCommand(menu, 32776)->text.bytes, "Deutsch");
  EXPECT_EQ(::GetPrivateProfileIntA("Main", "Language", 0, Places().configFile.c_str()), 1031u);
}

TEST_F(LanguagePackWin32, TheProgramFolderListsItsLanguageFiles) {
  for (const char* name : {"b.lng", "A.LNG", "notes.txt", "long.lngx"}) {
    ASSERT_TRUE(PutFile(folder_ + "\\" + name, ""));
  }
  ASSERT_TRUE(::CreateDirectoryA((folder_ + "\\folder.lng").c_str(), nullptr));
  std::vector<std::string> names = SystemProgramFolder().FindFiles(folder_, ".lng");
  std::sort(names.begin(), names.end());  // the file system's order is its own
  EXPECT_EQ(names, (std::vector<std::string>{"A.LNG", "b.lng"}));
  EXPECT_TRUE(SystemProgramFolder().FileExists(folder_ + "\\b.lng"));
  EXPECT_FALSE(SystemProgramFolder().FileExists(folder_ + "\\folder.lng"));

  const std::string module = SystemProgramFolder().ModulePath();
  EXPECT_EQ(::GetFileAttributesA(module.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(module.rfind('\\'), std::string::npos);
}

}  // namespace
}  // namespace qvx
