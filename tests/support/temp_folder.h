// A folder of one test's own in the system's temporary folder ($TMPDIR where it is set), removed
// with everything in it afterwards, and whole-file helpers.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace qvx::test {

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempFolder {
 public:
  TempFolder() : TempFolder(std::filesystem::temp_directory_path().string()) {}
  // In `parent`: for a test that needs the folder on a given file system (a hard link's).
  explicit TempFolder(const std::string& parent) {
    std::random_device random;
    std::error_code error;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate = std::filesystem::path(parent) / ("qvx-test-" + std::to_string(random()));
      // Made here or not taken: a folder another test or user made first is never used.
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
    }
    if (!path_.empty()) {
      std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                   error);
    }
  }
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code error;
    // A test may leave a folder without write permission behind.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

  // Writes the file NAME of the folder, and the folders on its way; its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = *this / name;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    WriteFile(path, bytes);
    return path;
  }

 private:
  std::string path_;
};

#if !defined(_WIN32)
// A rename over the file gives it a new one; a write in place keeps it.
inline ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}
#endif

}  // namespace qvx::test
