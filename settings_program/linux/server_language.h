// The language the server shows, for the settings window: the server's language files (beside the
// server, the parent of this program's Setting/ folder) and the choice kept in its calibration file.
#pragma once

#include <memory>
#include <string>

#include "platform/program_folder.h"
#include "settings/language_pack.h"

namespace qvx {

// The server's folder for a program at `modulePath` (".../Setting/qvx_server_setting": "..."), or
// "" when the path has no such parent.
std::string ServerFolderFor(const std::string& modulePath);

// The server's folder standing for this program's: the language pack looks for its files there.
class ServerProgramFolder final : public ProgramFolder {
 public:
  ServerProgramFolder(ProgramFolder& own, std::string serverFolder)
      : own_(own), serverFolder_(std::move(serverFolder)) {}
  std::string ModulePath() override { return serverFolder_.empty() ? std::string() : serverFolder_ + "/qvx_server"; }
  char Separator() override { return '/'; }
  bool FileExists(const std::string& path) override { return own_.FileExists(path); }
  std::vector<std::string> FindFiles(const std::string& folder, const std::string& extension) override {
    return own_.FindFiles(folder, extension);
  }

 private:
  ProgramFolder& own_;
  std::string serverFolder_;
};

// The language the server would choose at its start, made as the server makes it.
std::unique_ptr<LanguagePack> ServerLanguage(ServerProgramFolder& folder);

}  // namespace qvx
