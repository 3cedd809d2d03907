// The replay's program folder: --program-dir DIR stands for the executable's folder (its language
// files, and whether "QVX_Server.exe" is there), with the module path DIR + "/QVX_Server.exe" as
// given. Without it, a folder "QVX_Server" that holds no files.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/program_folder.h"

namespace qvx::replay {

class ReplayProgramFolder final : public ProgramFolder {
 public:
  static constexpr const char* kVirtualFolder = "QVX_Server";
  static constexpr const char* kModuleName = "QVX_Server.exe";

  explicit ReplayProgramFolder(std::string realFolder) : real_(std::move(realFolder)) {}

  std::string ModulePath() override { return (real_.empty() ? kVirtualFolder : real_) + std::string("/") + kModuleName; }
  char Separator() override { return '/'; }
  bool FileExists(const std::string& path) override {
    std::error_code error;
    return !real_.empty() && std::filesystem::is_regular_file(path, error);
  }
  std::vector<std::string> FindFiles(const std::string& folder, const std::string& extension) override {
    std::vector<std::string> names;
    if (real_.empty()) return names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      std::error_code typeError;
      if (!it->is_regular_file(typeError)) continue;
      const std::string name = it->path().filename().string();
      if (EndsWithIgnoringCase(name, extension)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  static bool EndsWithIgnoringCase(const std::string& name, const std::string& end) {
    if (name.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), name.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                  std::tolower(static_cast<unsigned char>(b)); });
  }

  std::string real_;
};

}  // namespace qvx::replay
