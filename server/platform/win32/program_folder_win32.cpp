// The program's folder on Windows: GetModuleFileNameA into the 260-byte buffer, and the files of a
// folder as FindFirstFileA and FindNextFileA give them. The search also matches a long name whose
// short (8.3) name has the extension ("a.lngx" is "A~1.LNG"), so each name is checked again.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstddef>

#include "platform/program_folder.h"

namespace qvx {
namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithIgnoringCase(const std::string& name, const std::string& ending) {
  return name.size() >= ending.size() &&
         std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                    [](char a, char b) { return FoldCase(a) == FoldCase(b); });
}

class Win32ProgramFolder final : public ProgramFolder {
 public:
  std::string ModulePath() override {
    char path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof(path));
    // A path that fills the buffer has been cut, and on some versions is not terminated.
    if (n == 0 || n >= sizeof(path)) return {};
    return std::string(path, n);
  }

  char Separator() override { return '\\'; }

  bool FileExists(const std::string& path) override {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  std::vector<std::string> FindFiles(const std::string& folder, const std::string& extension) override {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((folder + "\\*" + extension).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = found.cFileName;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && EndsWithIgnoringCase(name, extension)) {
        names.push_back(name);
      }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return names;
  }
};

}  // namespace

ProgramFolder& SystemProgramFolder() {
  static Win32ProgramFolder folder;
  return folder;
}

}  // namespace qvx
