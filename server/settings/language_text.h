// Every user-visible text is fetched by a decimal key with its built-in English default. Language
// files (later) translate them; until one is chosen the built-in texts are the translation.
#pragma once

#include <string>

namespace qvx {

class LanguageText {
 public:
  virtual ~LanguageText() = default;
  // Its own string for every call, so two threads may ask at once.
  virtual std::string GetLangString(const char* key, const char* defaultText) const = 0;
};

// The built-in texts: every key gives its default.
class BuiltInLanguage final : public LanguageText {
 public:
  std::string GetLangString(const char* /*key*/, const char* defaultText) const override { return defaultText; }
};

}  // namespace qvx
