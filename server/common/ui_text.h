// A text for a shell to show, together with the encoding of its bytes: the built-in texts are
// UTF-8, a language file's texts are in the code page of its language (the bytes the profile
// functions give), so each shell can turn them into what its toolkit draws.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace qvx {

struct UiText {
  static constexpr uint32_t kUtf8 = 65001;  // the Windows code page number of UTF-8
  // The platform's own narrow encoding: the ANSI code page on Windows, the locale's (UTF-8) on Linux.
  // File names are in it.
  static constexpr uint32_t kSystemCodePage = 0;

  UiText() = default;
  UiText(std::string b, uint32_t cp = kUtf8) : bytes(std::move(b)), codePage(cp) {}  // NOLINT(google-explicit-constructor)
  UiText(const char* b) : bytes(b) {}                                                  // NOLINT(google-explicit-constructor)

  bool IsUtf8() const { return codePage == kUtf8; }
  bool operator==(const UiText&) const = default;

  std::string bytes;
  uint32_t codePage = kUtf8;  // a Windows code page number: 1252, 936, ...
};

}  // namespace qvx
