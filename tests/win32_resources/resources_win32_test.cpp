// QVX_Server.exe's resources as the system reads them: the UTF-8 script compiled to UTF-16, so the
// built-in Chinese texts and the font name arrive whole on a system of any code page; menu 128 has
// the tray popup's items and ids; the dialogs' templates have their captions, styles and controls.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/resource_ids.h"

namespace qvx {
namespace {

std::wstring MenuText(HMENU menu, UINT position) {
  wchar_t text[128] = {};
  ::GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
  return text;
}

TEST(ProgramResources, Menu128IsTheTrayPopupWithItsBuiltInTexts) {
  HMENU whole = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resources::kTrayMenu));
  ASSERT_NE(whole, nullptr);
  HMENU popup = ::GetSubMenu(whole, 0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(MenuText(whole, 0), L"QVX Server");
  struct Row {
    UINT id;
    const wchar_t* text;
  };
  const std::vector<Row> rows = {{0, L"Language"}, {0, L""}, {32772, L"AutoRun"}, {32769, L"Disable Right_Click"},
                                 {32768, L"Setting"}, {32773, L"Calibrate"}, {0, L""}, {32771, L"About..."},
                                 {32774, L"Exit"}};
  ASSERT_EQ(::GetMenuItemCount(popup), static_cast<int>(rows.size()));
  for (UINT i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(MenuText(popup, i), rows[i].text);
    if (rows[i].id != 0) {
      EXPECT_EQ(::GetMenuItemID(popup, static_cast<int>(i)), rows[i].id);
    }
  }
  HMENU language = ::GetSubMenu(popup, 0);
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(MenuText(language, 0), L"\u9ED8\u8BA4");  // 默认
  EXPECT_EQ(::GetMenuItemID(language, 0), 32775u);
  ::DestroyMenu(whole);
}

// The bytes of a dialog template resource.
std::vector<uint8_t> Template(uint16_t id) {
  HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_DIALOG));
  if (found == nullptr) return {};
  const auto* data = static_cast<const uint8_t*>(::LockResource(::LoadResource(nullptr, found)));
  return std::vector<uint8_t>(data, data + ::SizeofResource(nullptr, found));
}

bool Holds(const std::vector<uint8_t>& bytes, const std::wstring& text) {
  const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
  const std::vector<uint8_t> needle(begin, begin + text.size() * sizeof(wchar_t));
  return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
}

TEST(ProgramResources, TheDialogTemplatesKeepTheirTextsInUtf16) {
  const std::vector<uint8_t> main = Template(resources::kMainDialog);
  ASSERT_FALSE(main.empty());
  EXPECT_TRUE(Holds(main, L"QVX_Server"));
  EXPECT_TRUE(Holds(main, L"\u5B8B\u4F53"));  // 宋体
  const std::vector<uint8_t> about = Template(resources::kAboutBox);
  ASSERT_FALSE(about.empty());
  EXPECT_TRUE(Holds(about, L"About Server"));
  EXPECT_TRUE(Holds(about, L"\u786E\u5B9A"));  // 确定
  EXPECT_TRUE(Holds(about, L"\u5B8B\u4F53"));
}

// The fixed head of an extended dialog template: version 1, signature 0xFFFF, then these fields.
struct TemplateHead {
  uint32_t exStyle;
  uint32_t style;
  uint16_t items;
  int16_t x, y, cx, cy;
};

TemplateHead HeadOf(const std::vector<uint8_t>& bytes) {
  TemplateHead head{};
  if (bytes.size() < 26) return head;
  std::memcpy(&head.exStyle, &bytes[8], 4);
  std::memcpy(&head.style, &bytes[12], 4);
  std::memcpy(&head.items, &bytes[16], 2);
  std::memcpy(&head.x, &bytes[18], 2);
  std::memcpy(&head.y, &bytes[20], 2);
  std::memcpy(&head.cx, &bytes[22], 2);
  std::memcpy(&head.cy, &bytes[24], 2);
  return head;
}

TEST(ProgramResources, TheDialogTemplatesHaveTheirStylesSizesAndControls) {
  const std::vector<uint8_t> main = Template(resources::kMainDialog);
  ASSERT_GE(main.size(), 26u);
  const TemplateHead head = HeadOf(main);
  const DWORD mainStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT;
  EXPECT_EQ(head.style & mainStyle, mainStyle);
  EXPECT_EQ(head.exStyle, static_cast<uint32_t>(WS_EX_APPWINDOW));
  EXPECT_EQ(head.items, 1);  // the picture control 1005
  EXPECT_EQ(head.cx, 320);
  EXPECT_EQ(head.cy, 201);
  const TemplateHead about = HeadOf(Template(resources::kAboutBox));
  EXPECT_EQ(about.items, 4);  // the icon, OK, the info and the version lines
  EXPECT_EQ(about.cx, 315);
  EXPECT_EQ(about.cy, 71);
}

TEST(ProgramResources, TheVersionIsTheServersOwn) {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> info(size);
  ASSERT_TRUE(::GetFileVersionInfoW(path, 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>((3u << 16) | 2u));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>((2009u << 16) | 803u));
}

}  // namespace
}  // namespace qvx
