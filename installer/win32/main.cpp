// Portwright.exe: copies the board's driver package, "VelmoraDevice.inf" beside the program, into
// the system's driver store with one SetupCopyOEMInfA call, reports the outcome in a message box
// captioned with the program's base name, and ends once it is dismissed.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <setupapi.h>

#include <string>

#include "package_path.h"

namespace {

constexpr const char* kPackageName = "\\VelmoraDevice.inf";

// The executable's name without its folder and extension, as the application's name.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char module[portwright::kPathBufferBytes] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, module, sizeof(module));
  // A path that fills the buffer has been cut and may lack its terminator.
  const std::string modulePath(module, length < sizeof(module) ? length : sizeof(module));
  const std::string package = portwright::PackagePath(modulePath, '\\', kPackageName);
  // No destination buffer and no out-parameters: only the result is used.
  const BOOL installed = ::SetupCopyOEMInfA(package.c_str(), nullptr, SPOST_PATH, 0, nullptr, 0, nullptr, nullptr);
  ::MessageBoxA(nullptr, portwright::OutcomeText(installed != FALSE), BaseName(modulePath).c_str(), MB_OK);
  return 0;
}
