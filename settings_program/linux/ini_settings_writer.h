// The settings key's writer on Linux: the INI file the server reads, section [QVX_Server], replaced
// whole through the profile storage (a temporary file renamed over it), so the keys and sections it
// does not know stay and a crash leaves the old file or the new one.
#pragma once

#include <span>
#include <string>

#include "platform/profile_storage.h"
#include "settings_writer.h"

namespace qvx {

class IniSettingsWriter final : public SettingsWriter {
 public:
  IniSettingsWriter(ProfileStorage& storage, std::string path) : storage_(storage), path_(std::move(path)) {}

  // Refused, with nothing changed: a folder or other non-file at the path, a file the user may not
  // write (or that has no write permission at all: root is not to override it), a folder that cannot
  // be made or written, a file that cannot be read or is not one we may rewrite.
  Result Write(std::span<const SettingChange> changes) override;

  const std::string& path() const { return path_; }

 private:
  ProfileStorage& storage_;
  std::string path_;
};

// The file the settings program edits: `named` (a --settings FILE) when given; else the file of the
// server that started it with --settings ($QVX_SETTINGS_FILE, an absolute path); else the first of the
// server's candidates that exists; else the user's own, which is created on the first write.
std::string SettingsFileToEdit(const std::string& named);

}  // namespace qvx
