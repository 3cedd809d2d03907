// The program's folder and the files in it, in memory: a storage for the profile reader and writer,
// and a program folder that lists the storage's files in the order they were added, as a file system
// returns them in an order of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/profile_storage.h"
#include "platform/program_folder.h"

namespace qvx::test {

// Files and folders in memory. A file can be written only into a folder that exists.
class MemoryProfileStorage final : public ProfileStorage {
 public:
  explicit MemoryProfileStorage(char separator = '\\') : separator_(separator) {}

  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  std::set<std::string> unreadable;
  int writes = 0;

 protected:
  FileText ReadBytes(const std::string& path) override {
    if (unreadable.count(path) != 0) return {ReadStatus::Unreadable, {}};
    const auto it = files.find(path);
    if (it == files.end()) return {ReadStatus::Missing, {}};
    return {ReadStatus::Ok, it->second};
  }
  bool ReplaceBytes(const std::string& path, std::string_view bytes) override {
    if (folders.count(Parent(path)) == 0) return false;
    files[path] = std::string(bytes);
    ++writes;
    return true;
  }
  bool Exists(const std::string& path) override { return folders.count(path) != 0 || files.count(path) != 0; }
  void MakeFolder(const std::string& folder) override {
    if (Exists(Parent(folder))) folders.insert(folder);
  }

 private:
  std::string Parent(const std::string& path) const {
    const std::size_t at = path.rfind(separator_);
    return at == std::string::npos ? std::string() : path.substr(0, at);
  }

  char separator_;
};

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
