// The user's language on Linux: the messages locale of the environment.
#include <cstdlib>

#include "platform/user_language.h"
#include "common/language_ids.h"

namespace qvx {

uint16_t UserDefaultLanguageId() {
  return UserLanguageIdFromEnvironment(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace qvx
