// The program's own path and the files beside it: the language files, the companion programs, and
// the check that "QVX_Server.exe" is there. Windows: GetModuleFileNameA, FindFirstFileA and
// FindNextFileA. Linux: /proc/self/exe and the folder's entries.
#pragma once

#include <string>
#include <vector>

namespace qvx {

class ProgramFolder {
 public:
  virtual ~ProgramFolder() = default;
  // The program's full path; empty when it cannot be had or does not fit the platform's 260-byte
  // buffer (a path that fills the buffer has no terminator and counts as a failure).
  virtual std::string ModulePath() = 0;
  // The separator of the paths ModulePath gives and the ones built from it.
  virtual char Separator() = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // The names (not paths) of the files in `folder` whose names end in `extension` (".lng", compared
  // without regard to ASCII case), in the platform's enumeration order; on Linux in byte order of the
  // names, so the order is the same on every machine.
  virtual std::vector<std::string> FindFiles(const std::string& folder, const std::string& extension) = 0;
};

// The platform's, one for the whole process.
ProgramFolder& SystemProgramFolder();

}  // namespace qvx
