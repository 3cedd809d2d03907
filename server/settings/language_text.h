// Every user-visible text is fetched by a decimal key with its built-in English default. Language
// files (later) translate them; until one is chosen the built-in texts are the translation.
#pragma once

#include <string>

#include "common/ui_text.h"
#include "settings/language_texts.h"

namespace qvx {

class LanguageText {
 public:
  virtual ~LanguageText() = default;
  // The translation of `key`, or the built-in `defaultText` (UTF-8). Its own string for every call,
  // so two threads may ask at once.
  virtual UiText GetLangText(const char* key, const char* defaultText) const = 0;
  UiText GetLangText(const LangText& text) const { return GetLangText(text.key, text.builtIn); }
  // The same text's bytes.
  std::string GetLangString(const char* key, const char* defaultText) const {
    return GetLangText(key, defaultText).bytes;
  }
};

// The built-in texts: every key gives its default.
class BuiltInLanguage final : public LanguageText {
 public:
  using LanguageText::GetLangText;
  UiText GetLangText(const char* /*key*/, const char* defaultText) const override { return defaultText; }
};

}  // namespace qvx
