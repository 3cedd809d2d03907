// The program's folder in memory: it lists the files of a MemoryProfileStorage in the order they
// were added, as a file system returns them in an order of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/program_folder.h"
#include "support/memory_profile_storage.h"

namespace qvx::test {

class FakeProgramFolder final : public ProgramFolder {
 public:
  // `folder` holds the program; its files are those of `storage`, listed by Add.
  FakeProgramFolder(MemoryProfileStorage& storage, std::string folder, char separator = '\\')
      : storage_(storage), folder_(std::move(folder)), separator_(separator) {}

  // Puts a file into the folder; it comes after the files added before it.
  void Add(const std::string& name, std::string bytes) {
    storage_.files[Path(name)] = std::move(bytes);
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
  }
  // The file goes, as if moved or deleted.
  void Remove(const std::string& name) {
    storage_.files.erase(Path(name));
    names_.erase(std::remove(names_.begin(), names_.end(), name), names_.end());
  }
  std::string Path(const std::string& name) const { return folder_ + separator_ + name; }
  const std::string& folder() const { return folder_; }

  std::string ModulePath() override { return Path("QVX_Server.exe"); }
  char Separator() override { return separator_; }
  bool FileExists(const std::string& path) override { return storage_.files.count(path) != 0; }
  std::vector<std::string> FindFiles(const std::string& folder, const std::string& extension) override {
    std::vector<std::string> found;
    if (folder != folder_) return found;
    for (const std::string& name : names_) {
      if (EndsWithIgnoringCase(name, extension)) found.push_back(name);
    }
    return found;
  }

 private:
  static bool EndsWithIgnoringCase(const std::string& name, const std::string& ending) {
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return name.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [&](char a, char b) { return fold(a) == fold(b); });
  }

  MemoryProfileStorage& storage_;
  std::string folder_;
  char separator_;
  std::vector<std::string> names_;
};

}  // namespace qvx::test
