#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// The shell's folder call comes after windows.h.
#include <shlobj.h>

#include "platform/win32/log_folder_win32.h"

namespace qvx::win32 {

LogFolderPlace MakeLogFolder() {
  char local[MAX_PATH] = {};
  const HRESULT found =
      ::SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, local);
  if (FAILED(found)) return {"%LOCALAPPDATA%\\QVX Server", static_cast<uint32_t>(HRESULT_CODE(found))};
  LogFolderPlace place{std::string(local) + "\\QVX Server", 0};
  if (!::CreateDirectoryA(place.folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    place.error = ::GetLastError();
  }
  return place;
}

}  // namespace qvx::win32
