#include "app/server_application.h"

namespace qvx {

LanguagePlaces LanguagePlacesFor(ProgramFolder& programFolder, const CalibrationFilePlace& calibrationFile,
                                 const PathRules& rules) {
  LanguagePlaces places;
  const std::string module = programFolder.ModulePath();
  const std::size_t cut = module.rfind(programFolder.Separator());
  if (!module.empty() && cut != std::string::npos) places.programFolder = module.substr(0, cut);
  places.separator = programFolder.Separator();
  places.maxPathLength = rules.maxLength;
  if (calibrationFile.used) {
    places.configFile = calibrationFile.path;
    places.configFolder = calibrationFile.folder;
  }
  return places;
}

ServerApplication::ServerApplication(ApplicationPorts ports)
    : ports_(ports),
      language_(ports.profiles, ports.programFolder,
                LanguagePlacesFor(ports.programFolder, ports.calibrationFile, ports.pathRules)) {}

InstanceClaim ServerApplication::InitInstance() {
  language_.SelectStartupLanguage(ports_.process.UserDefaultLanguageId());
  ports_.process.RaisePriority();
  InstanceClaim claim = ports_.process.ClaimSingleInstance();
  // Only the one copy tidies: a save of another copy may be under way.
  if (claim.result == InstanceClaim::Result::Claimed && ports_.calibrationFile.used) {
    ports_.profiles.RemoveLeftovers(ports_.calibrationFile.path);
  }
  return claim;
}

}  // namespace qvx
