#include "common/language_ids.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace qvx {
namespace {

constexpr uint32_t kWesternEuropean = 1252;
constexpr uint32_t kCentralEuropean = 1250;
constexpr uint32_t kCyrillic = 1251;
constexpr uint32_t kGreek = 1253;
constexpr uint32_t kTurkish = 1254;
constexpr uint32_t kHebrew = 1255;
constexpr uint32_t kArabic = 1256;
constexpr uint32_t kBaltic = 1257;
constexpr uint32_t kVietnamese = 1258;
constexpr uint32_t kThai = 874;
constexpr uint32_t kJapanese = 932;
constexpr uint32_t kChineseSimplified = 936;
constexpr uint32_t kKorean = 949;
constexpr uint32_t kChineseTraditional = 950;

constexpr uint16_t kPrimaryLanguageMask = 0x3FF;
constexpr uint16_t kEnglishUnitedStates = 1033;

struct CodePageRow {
  uint16_t language;  // a whole identifier, or a primary language
  uint32_t codePage;
};

// Identifiers whose script differs from the rest of their primary language.
constexpr CodePageRow kCodePageByIdentifier[] = {
    {1028, kChineseTraditional},   // Taiwan
    {3076, kChineseTraditional},   // Hong Kong
    {5124, kChineseTraditional},   // Macao
    {31748, kChineseTraditional},  // traditional, no country
    {3098, kCyrillic},             // Serbian (Cyrillic), Serbia and Montenegro
    {7194, kCyrillic},             // Serbian (Cyrillic), Bosnia and Herzegovina
    {8218, kCyrillic},             // Bosnian (Cyrillic)
    {10266, kCyrillic},            // Serbian (Cyrillic), Serbia
    {12314, kCyrillic},            // Serbian (Cyrillic), Montenegro
    {2092, kCyrillic},             // Azerbaijani (Cyrillic)
    {2115, kCyrillic},             // Uzbek (Cyrillic)
};

constexpr CodePageRow kCodePageByPrimaryLanguage[] = {
    {0x01, kArabic},           {0x02, kCyrillic},          {0x04, kChineseSimplified}, {0x05, kCentralEuropean},
    {0x08, kGreek},            {0x0D, kHebrew},            {0x0E, kCentralEuropean},   {0x11, kJapanese},
    {0x12, kKorean},           {0x15, kCentralEuropean},   {0x18, kCentralEuropean},   {0x19, kCyrillic},
    {0x1A, kCentralEuropean},  {0x1B, kCentralEuropean},   {0x1C, kCentralEuropean},   {0x1E, kThai},
    {0x1F, kTurkish},          {0x20, kArabic},            {0x22, kCyrillic},          {0x23, kCyrillic},
    {0x24, kCentralEuropean},  {0x25, kBaltic},            {0x26, kBaltic},            {0x27, kBaltic},
    {0x29, kArabic},           {0x2A, kVietnamese},        {0x2C, kTurkish},           {0x2F, kCyrillic},
    {0x3F, kCyrillic},         {0x40, kCyrillic},          {0x43, kTurkish},           {0x44, kCyrillic},
    {0x50, kCyrillic},
};

// One row per language without a country ("") and one per country whose identifier differs from it.
struct LocaleRow {
  const char* language;  // ISO 639 code, lower case
  const char* country;   // ISO 3166 code, upper case
  uint16_t languageId;
};

constexpr LocaleRow kLocales[] = {
    {"ar", "", 1025}, {"ar", "EG", 3073}, {"ar", "AE", 14337},
    {"bg", "", 1026},
    {"ca", "", 1027},
    {"cs", "", 1029},
    {"da", "", 1030},
    {"de", "", 1031}, {"de", "CH", 2055}, {"de", "AT", 3079}, {"de", "LU", 4103}, {"de", "LI", 5127},
    {"el", "", 1032},
    {"en", "", 1033}, {"en", "GB", 2057}, {"en", "AU", 3081}, {"en", "CA", 4105}, {"en", "NZ", 5129},
    {"en", "IE", 6153}, {"en", "ZA", 7177}, {"en", "IN", 16393}, {"en", "SG", 18441},
    {"es", "", 3082}, {"es", "MX", 2058}, {"es", "AR", 11274}, {"es", "CO", 9226},
    {"es", "CL", 13322}, {"es", "US", 21514},
    {"et", "", 1061},
    {"fi", "", 1035},
    {"fr", "", 1036}, {"fr", "BE", 2060}, {"fr", "CA", 3084}, {"fr", "CH", 4108}, {"fr", "LU", 5132},
    {"he", "", 1037},
    {"hr", "", 1050},
    {"hu", "", 1038},
    {"id", "", 1057},
    {"it", "", 1040}, {"it", "CH", 2064},
    {"ja", "", 1041},
    {"ko", "", 1042},
    {"lt", "", 1063},
    {"lv", "", 1062},
    {"nb", "", 1044},
    {"nl", "", 1043}, {"nl", "BE", 2067},
    {"nn", "", 2068},
    {"no", "", 1044},
    {"pl", "", 1045},
    {"pt", "", 2070}, {"pt", "BR", 1046},
    {"ro", "", 1048},
    {"ru", "", 1049},
    {"sk", "", 1051},
    {"sl", "", 1060},
    {"sv", "", 1053}, {"sv", "FI", 2077},
    {"th", "", 1054},
    {"tr", "", 1055},
    {"uk", "", 1058},
    {"vi", "", 1066},
    {"zh", "", 2052}, {"zh", "TW", 1028}, {"zh", "HK", 3076}, {"zh", "SG", 4100}, {"zh", "MO", 5124},
};

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Folded(std::string_view text, char (*fold)(char)) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), fold);
  return out;
}

}  // namespace

uint32_t CodePageForLanguage(uint16_t languageId) {
  for (const CodePageRow& row : kCodePageByIdentifier) {
    if (row.language == languageId) return row.codePage;
  }
  const auto primary = static_cast<uint16_t>(languageId & kPrimaryLanguageMask);
  for (const CodePageRow& row : kCodePageByPrimaryLanguage) {
    if (row.language == primary) return row.codePage;
  }
  return kWesternEuropean;
}

uint16_t LanguageIdFromLocale(std::string_view locale) {
  // The codeset and the modifier say nothing about the language.
  locale = locale.substr(0, locale.find_first_of(".@"));
  const std::size_t underscore = locale.find('_');
  const std::string language = Folded(locale.substr(0, underscore), LowerAscii);
  const std::string country =
      underscore == std::string_view::npos ? std::string() : Folded(locale.substr(underscore + 1), UpperAscii);
  const LocaleRow* languageOnly = nullptr;
  for (const LocaleRow& row : kLocales) {
    if (language != row.language) continue;
    if (country == row.country) return row.languageId;
    if (row.country[0] == '\0') languageOnly = &row;
  }
  if (languageOnly != nullptr) return languageOnly->languageId;
  return kEnglishUnitedStates;
}

uint16_t UserLanguageIdFromEnvironment(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value != nullptr && value[0] != '\0') return LanguageIdFromLocale(value);
  }
  return kEnglishUnitedStates;
}

}  // namespace qvx
