// The user's language on Windows.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/user_language.h"

namespace qvx {

uint16_t UserDefaultLanguageId() { return ::GetUserDefaultLangID(); }

}  // namespace qvx
