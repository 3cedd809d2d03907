// The core's texts as the Windows calls take them: the built-in texts are UTF-8 and go through the
// wide ("W") calls, so they show on a system of any code page; a language file's texts are bytes in
// the system code page, as the profile functions returned them, and go through the "A" calls.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "common/ui_text.h"

namespace qvx::win32 {

// True when the text is to be passed to the "A" calls as it is.
inline bool IsAnsi(const UiText& text) {
  return text.codePage == UiText::kSystemCodePage || text.codePage == ::GetACP();
}

inline std::wstring ToWide(const UiText& text) {
  const UINT codePage = text.codePage == UiText::kSystemCodePage ? CP_ACP : text.codePage;
  if (text.bytes.empty()) return {};
  const int length = ::MultiByteToWideChar(codePage, 0, text.bytes.data(), static_cast<int>(text.bytes.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(codePage, 0, text.bytes.data(), static_cast<int>(text.bytes.size()), wide.data(), length);
  return wide;
}

// Calls `ansi(const char*, int length)` with the text as it is when it is for the "A" calls, else
// `wide(const wchar_t*, int length)` with its UTF-16 form; returns what the call returned. The one
// place that picks the "A" or the "W" form of a call that draws or sets a text.
template <typename AnsiCall, typename WideCall>
auto CallWithText(const UiText& text, AnsiCall ansi, WideCall wide) {
  if (IsAnsi(text)) return ansi(text.bytes.c_str(), static_cast<int>(text.bytes.size()));
  const std::wstring converted = ToWide(text);
  return wide(converted.c_str(), static_cast<int>(converted.size()));
}

// The text in the system code page, for the calls that exist only as "A" (the tray tip); a
// character the code page lacks becomes its default character.
inline std::string ToAnsi(const UiText& text) {
  if (IsAnsi(text)) return text.bytes;
  const std::wstring wide = ToWide(text);
  if (wide.empty()) return {};
  const int length = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string ansi(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), length, nullptr, nullptr);
  return ansi;
}

}  // namespace qvx::win32
