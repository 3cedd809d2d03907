// The folder of QVX_Server.exe's log file, which the settings value DebugLog turns on: "QVX Server"
// in the user's local application data. The server writes its file there and the settings program
// opens the folder.
#pragma once

#include <cstdint>
#include <string>

namespace qvx::win32 {

inline constexpr const char* kLogFileName = "qvx_server.log";

struct LogFolderPlace {
  std::string folder;  // in the system code page; a stand-in name when the shell gave none
  uint32_t error = 0;  // the system's error code when the folder is not there and could not be made
};

// The folder, made when it is missing.
LogFolderPlace MakeLogFolder();

}  // namespace qvx::win32
