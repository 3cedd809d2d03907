#include "server_program_folder.h"

namespace qvx {

std::string ServerProgramFolder::ModulePath() {
  const std::string module = own_.ModulePath();
  const char separator = own_.Separator();
  const std::size_t file = module.rfind(separator);
  if (file == std::string::npos || file == 0) return {};
  const std::size_t settingFolder = module.rfind(separator, file - 1);
  if (settingFolder == std::string::npos) return {};
  return module.substr(0, settingFolder + 1) + serverProgram_;
}

}  // namespace qvx
