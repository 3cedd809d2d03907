#include "ini_settings_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "ini_check.h"
#include "platform/linux/ini_settings_source.h"
#include "settings/profile_file.h"

namespace qvx {
namespace {

constexpr const char* kFileName = "QVX_Server.ini";
constexpr const char* kSection = "QVX_Server";

SettingsWriter::Result Refused(std::string detail) { return {SettingsWriter::Status::Refused, std::move(detail)}; }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why nothing may be written at `path`, or nothing when a write may be tried.
std::optional<std::string> WhyNotWritable(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return path + " is a folder, not a settings file";
    if (!S_ISREG(info.st_mode)) return path + " is not a regular file";
    // Root may write any file: a file without write permission is still meant to stay as it is.
    if (::access(path.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0) return "the file " + path + " is read-only";
    return std::nullopt;
  }
  if (errno != ENOENT) return path + " cannot be reached (" + std::strerror(errno) + ")";
  const std::string folder = FolderOf(path);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return "the folder " + folder + " cannot be made (" + error.message() + ")";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "the folder " + folder + " may not be written";
  return std::nullopt;
}

}  // namespace

SettingsWriter::Result IniSettingsWriter::Write(std::span<const SettingChange> changes) {
  if (const std::optional<std::string> why = WhyNotWritable(path_)) return Refused(*why);
  bool edited = false;
  bool unchanged = false;
  std::optional<IniProblem> problem;
  const ProfileStorage::Outcome outcome = storage_.Update(path_, [&](std::string_view current)
                                                                    -> std::optional<std::string> {
    edited = true;
    problem = FindIniProblem(current);
    if (problem) return std::nullopt;
    ProfileFile file(current, ProfileFile::BlankLines::Kept);
    bool changed = false;
    for (const SettingChange& change : changes) {
      const std::string value = change.row->kind == SettingKind::Text ? change.text : std::to_string(change.number);
      changed = file.WriteString(kSection, change.row->name, value) || changed;
    }
    unchanged = !changed;
    if (unchanged) return std::nullopt;
    return file.Text();
  });
  if (outcome || unchanged) return {Status::Written, {}};
  if (!edited) return Refused("the file " + path_ + " cannot be read: " + outcome.why);
  if (problem) return Refused("the file " + path_ + " cannot be rewritten: " + problem->what);
  return {Status::Failed, "the file " + path_ + " could not be replaced"};
}

std::string SettingsFileToEdit(const std::string& named) {
  if (!named.empty()) return named;
  // Started by a server that was given --settings FILE: the file that server reads.
  const char* serversFile = std::getenv("QVX_SETTINGS_FILE");
  if (serversFile != nullptr && serversFile[0] == '/') return serversFile;
  const std::string existing = LocateSettingsFile(kFileName);
  if (!existing.empty()) return existing;
  const std::vector<std::string> candidates = SettingsFileCandidates(kFileName);
  return candidates.empty() ? std::string() : candidates.front();
}

}  // namespace qvx
