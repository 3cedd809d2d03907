#include "server_language.h"

#include "app/server_application.h"
#include "calibration/calibration_store.h"
#include "platform/documents_folder.h"
#include "platform/profile_storage.h"
#include "platform/user_language.h"

namespace qvx {

std::string ServerFolderFor(const std::string& modulePath) {
  const std::size_t own = modulePath.rfind('/');
  if (own == std::string::npos || own == 0) return {};
  const std::size_t parent = modulePath.rfind('/', own - 1);
  if (parent == std::string::npos) return {};
  return parent == 0 ? std::string("/") : modulePath.substr(0, parent);
}

std::unique_ptr<LanguagePack> ServerLanguage(ServerProgramFolder& folder) {
  const PathRules rules = SystemPathRules();
  const CalibrationFilePlace calibrationFile = CalibrationFileInDocuments(DocumentsFolder(), rules);
  auto language =
      std::make_unique<LanguagePack>(SystemProfileStorage(), folder, LanguagePlacesFor(folder, calibrationFile, rules));
  language->SelectStartupLanguage(UserDefaultLanguageId());
  return language;
}

}  // namespace qvx
