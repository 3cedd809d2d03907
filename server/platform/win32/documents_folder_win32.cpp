// The documents folder on Windows: the shell's personal folder, never created here.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// The shell's folder call comes after windows.h.
#include <shlobj.h>

#include <cstring>

#include "platform/documents_folder.h"

namespace qvx {

PathRules SystemPathRules() { return PathRules{'\\', MAX_PATH - 1}; }

std::optional<std::string> DocumentsFolder() {
  char path[MAX_PATH]{};
  // No owner window: a call that creates nothing shows nothing.
  if (!::SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, FALSE)) return std::nullopt;
  // A path that fills the buffer may have lost its end.
  const std::size_t length = ::strnlen(path, sizeof(path));
  if (length == 0 || length >= sizeof(path)) return std::nullopt;
  std::string folder(path, length);
  if (folder.back() == '\\') folder.pop_back();  // a drive's root, "D:\"
  return folder;
}

}  // namespace qvx
