// The profile files and their folders in memory, for the profile reader and writer: a file can be
// written only into a folder that exists.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/profile_storage.h"

namespace qvx::test {

// `separator` divides the folders of a path: '\\' as on Windows, '/' as on Linux.
class MemoryProfileStorage final : public ProfileStorage {
 public:
  explicit MemoryProfileStorage(char separator = '\\') : separator_(separator) {}

  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  std::set<std::string> unreadable;
  bool refuseWrites = false;  // every write fails, as on a full or read-only disk
  int writes = 0;

 protected:
  FileText ReadBytes(const std::string& path) override {
    if (unreadable.count(path) != 0) return {ReadStatus::Unreadable, {}, "unreadable"};
    const auto it = files.find(path);
    if (it == files.end()) return {ReadStatus::Missing, {}, {}};
    return {ReadStatus::Ok, it->second, {}};
  }
  Outcome ReplaceBytes(const std::string& path, std::string_view bytes) override {
    if (refuseWrites) return {false, "refused"};
    if (folders.count(Parent(path)) == 0) return {false, "no folder"};
    files[path] = std::string(bytes);
    ++writes;
    return {true, {}};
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

}  // namespace qvx::test
