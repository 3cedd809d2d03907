// The application object: what runs before the main dialog exists. It chooses the language, raises
// the process's priority and makes sure only one copy runs; the shell then runs the dialog (a
// ServerCore given this language) for the rest of the process's life.
#pragma once

#include "calibration/calibration_store.h"
#include "platform/documents_folder.h"
#include "platform/process_port.h"
#include "platform/profile_storage.h"
#include "platform/program_folder.h"
#include "settings/language_pack.h"

namespace qvx {

struct ApplicationPorts {
  ProfileStorage& profiles;
  CalibrationFilePlace calibrationFile;  // qvx.cfg, which also holds the language chosen
  ProgramFolder& programFolder;          // the language files are beside the program
  ProcessPort& process;
  PathRules pathRules;
};

class ServerApplication {
 public:
  explicit ServerApplication(ApplicationPorts ports);

  // The instance initialisation up to the dialog, in its order: the language (which also makes the
  // calibration file's folder), the priority, the single-instance claim, and then the removal of
  // what saves killed mid-way left beside the calibration file. Anything but Claimed: this copy ends
  // without a window or a tray icon.
  InstanceClaim InitInstance();

  LanguagePack& language() { return language_; }

 private:
  ApplicationPorts ports_;
  LanguagePack language_;
};

// The places of the language files and of the language choice, for a LanguagePack.
LanguagePlaces LanguagePlacesFor(ProgramFolder& programFolder, const CalibrationFilePlace& calibrationFile,
                                 const PathRules& rules);

}  // namespace qvx
