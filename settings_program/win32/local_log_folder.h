// The folder of QVX_Server.exe's log file for the settings window's "Open log folder": "QVX Server"
// in the user's local application data, made when missing, opened in the shell's folder window.
#pragma once

#include <string>

#include "log_folder.h"

namespace qvx::win32 {

class LocalLogFolder final : public LogFolder {
 public:
  Place Find() override;
  std::string Show(const std::string& folder) override;
};

}  // namespace qvx::win32
