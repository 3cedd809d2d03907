// The program's folder on Linux: the executable from /proc/self/exe, and the folder's regular files
// (or links to them) by name, sorted by their bytes, since a directory's own order differs between
// file systems and machines.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <memory>

#include "platform/program_folder.h"

namespace qvx {
namespace {

// The Windows program's buffer: 260 bytes with the terminator.
constexpr std::size_t kModulePathBuffer = 260;

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithIgnoringCase(const std::string& name, const std::string& ending) {
  return name.size() >= ending.size() &&
         std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                    [](char a, char b) { return FoldCase(a) == FoldCase(b); });
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

class LinuxProgramFolder final : public ProgramFolder {
 public:
  std::string ModulePath() override {
    char path[kModulePathBuffer];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path));
    // readlink does not terminate; a link that fills the buffer may have lost its end.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof(path)) return {};
    return std::string(path, static_cast<std::size_t>(n));
  }

  char Separator() override { return '/'; }

  bool FileExists(const std::string& path) override {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

  std::vector<std::string> FindFiles(const std::string& folder, const std::string& extension) override {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string name = entry->d_name;
      if (!EndsWithIgnoringCase(name, extension)) continue;
      struct stat info {};
      if (::fstatat(::dirfd(dir.get()), name.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

ProgramFolder& SystemProgramFolder() {
  static LinuxProgramFolder folder;
  return folder;
}

}  // namespace qvx
