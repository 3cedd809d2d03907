// The server's folder standing for the settings program's, which is the Setting folder inside it:
// the server's language files are found there.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/program_folder.h"

namespace qvx {

class ServerProgramFolder final : public ProgramFolder {
 public:
  // `serverProgram` is the server's file name ("QVX_Server.exe", "qvx_server").
  ServerProgramFolder(ProgramFolder& own, std::string serverProgram)
      : own_(own), serverProgram_(std::move(serverProgram)) {}

  // The server's path for this program's at ".../Setting/<program>": ".../<server>", or "" when this
  // program's path has no such parent.
  std::string ModulePath() override;
  char Separator() override { return own_.Separator(); }
  bool FileExists(const std::string& path) override { return own_.FileExists(path); }
  std::vector<std::string> FindFiles(const std::string& folder, const std::string& extension) override {
    return own_.FindFiles(folder, extension);
  }

 private:
  ProgramFolder& own_;
  std::string serverProgram_;
};

}  // namespace qvx
