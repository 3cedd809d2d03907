// Windows language identifiers (LANGID) where a language file and the user's language meet: the ANSI
// code page a language's texts are written in, and the identifier of a POSIX locale, which stands
// for the user's default language on Linux.
#pragma once

#include <cstdint>
#include <string_view>

namespace qvx {

// The Windows ANSI code page of the language: 1252 for western European languages, 1250 central
// European, 1251 Cyrillic, 1253 Greek, 1254 Turkish, 932 Japanese, 949 Korean, 936 simplified and 950
// traditional Chinese, ...; 1252 for a language it does not know.
uint32_t CodePageForLanguage(uint16_t languageId);

// The identifier of a locale name "language[_COUNTRY][.codeset][@modifier]" ("de_DE.UTF-8", "pt_BR"):
// the language with its country where the country makes a difference, else the language's own; 1033
// (English, United States) for "C", "POSIX", "" and what it does not know.
uint16_t LanguageIdFromLocale(std::string_view locale);

// The user's language from the locale variables, the first that is set and not empty, in the order the
// C library picks the messages locale. Any of them may be null.
uint16_t UserLanguageIdFromEnvironment(const char* lcAll, const char* lcMessages, const char* lang);

}  // namespace qvx
