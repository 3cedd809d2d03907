// The folder of the running server's log file on Linux. The server writes a file only when started
// with --log-file FILE, and hands FILE on to the programs it starts as QVX_LOG_FILE (an absolute
// path), as it does its settings file; without it the log goes to standard error and there is no
// folder to open. The desktop opens a folder through xdg-open.
#pragma once

#include <string>

#include "log_folder.h"

namespace qvx {

class ServerLogFolder final : public LogFolder {
 public:
  Place Find() override;
  std::string Show(const std::string& folder) override;
};

}  // namespace qvx
