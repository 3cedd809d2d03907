#include "server_language.h"

#include <utility>

#include "app/server_application.h"
#include "calibration/calibration_store.h"
#include "platform/documents_folder.h"
#include "platform/profile_storage.h"
#include "platform/user_language.h"

namespace qvx {
namespace {

LanguagePlaces ServerLanguagePlaces(ProgramFolder& serverFolder) {
  const PathRules rules = SystemPathRules();
  return LanguagePlacesFor(serverFolder, CalibrationFileInDocuments(DocumentsFolder(), rules), rules);
}

}  // namespace

ServerLanguage::ServerLanguage(std::string serverProgram)
    : folder_(SystemProgramFolder(), std::move(serverProgram)),
      pack_(SystemProfileStorage(), folder_, ServerLanguagePlaces(folder_)) {
  pack_.SelectStartupLanguage(UserDefaultLanguageId());
}

}  // namespace qvx
