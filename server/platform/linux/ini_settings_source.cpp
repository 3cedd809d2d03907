#include "platform/linux/ini_settings_source.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/profile_storage.h"
#include "platform/settings_source.h"

namespace qvx {
namespace {

constexpr const char* kFolderName = "qvx";
constexpr const char* kDefaultConfigDirs = "/etc/xdg";

// An unset, empty or relative folder is not to be used.
std::string AbsoluteFolder(const char* value) {
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

std::string InFolder(const std::string& folder, std::string_view fileName) {
  return folder + "/" + kFolderName + "/" + std::string(fileName);
}

}  // namespace

std::vector<std::string> SettingsFileCandidates(std::string_view fileName) {
  std::vector<std::string> candidates;

  std::string userFolder = AbsoluteFolder(std::getenv("XDG_CONFIG_HOME"));
  if (userFolder.empty()) {
    const std::string home = AbsoluteFolder(std::getenv("HOME"));
    if (!home.empty()) userFolder = home + "/.config";
  }
  if (!userFolder.empty()) candidates.push_back(InFolder(userFolder, fileName));

  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::string_view list = (dirs == nullptr || dirs[0] == '\0') ? kDefaultConfigDirs : dirs;
  while (true) {
    const std::size_t colon = list.find(':');
    const std::string folder(list.substr(0, colon));
    if (!folder.empty() && folder.front() == '/') candidates.push_back(InFolder(folder, fileName));
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return candidates;
}

std::string LocateSettingsFile(std::string_view fileName) {
  for (const std::string& path : SettingsFileCandidates(fileName)) {
    std::error_code error;
    if (std::filesystem::exists(path, error)) return path;
  }
  return {};
}

std::unique_ptr<SettingsSource> MakeSystemSettingsSource() {
  return MakeProfileSettingsSource(SystemProfileStorage(), [](std::string_view keyName) {
    return LocateSettingsFile(std::string(keyName) + ".ini");
  });
}

}  // namespace qvx
