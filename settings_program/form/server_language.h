// The language the server shows, for the settings program: the server's language files (beside the
// server, in the folder above this program's Setting folder) and the choice kept in its calibration
// file, chosen as the server chooses it at its start.
#pragma once

#include <string>

#include "server_program_folder.h"
#include "settings/language_pack.h"

namespace qvx {

// Made from the platform's own folder, files and user language.
class ServerLanguage {
 public:
  explicit ServerLanguage(std::string serverProgram);
  ServerLanguage(const ServerLanguage&) = delete;
  ServerLanguage& operator=(const ServerLanguage&) = delete;

  const LanguageText& texts() const { return pack_; }

 private:
  ServerProgramFolder folder_;  // before pack_, which keeps it
  LanguagePack pack_;
};

}  // namespace qvx
