// The user's default language as a Windows language identifier (2052, 1031, ...). Windows:
// GetUserDefaultLangID. Linux: the messages locale of the environment (LC_ALL, LC_MESSAGES, LANG).
#pragma once

#include <cstdint>

namespace qvx {

uint16_t UserDefaultLanguageId();

}  // namespace qvx
