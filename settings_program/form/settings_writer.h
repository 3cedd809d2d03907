// The two things the settings form needs of its platform: a writer of the settings key (the registry
// key on Windows, the INI file that stands for it on Linux) and a way to tell a running server to
// read it again.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "settings/setting_table.h"

namespace qvx {

struct SettingChange {
  const SettingRow* row = nullptr;
  int32_t number = 0;  // a Number, Switch or Choice row's value, written as a DWORD
  std::string text;    // a Text row's value, written as a string
};

class SettingsWriter {
 public:
  enum class Status {
    Written,
    Refused,  // the key or file may not be written, or is not one we may rewrite: nothing changed
    Failed,   // the write went wrong part way: what could be put back was put back
  };
  struct Result {
    Status status = Status::Written;
    std::string detail;  // why, in a short English clause for the user ("the file is read-only")
  };

  virtual ~SettingsWriter() = default;
  // Writes every change or none. Values it is not given, and values no row names, stay as they are.
  virtual Result Write(std::span<const SettingChange> changes) = 0;
};

class ServerNotifier {
 public:
  enum class Status { Reloaded, NoServer, Failed };

  virtual ~ServerNotifier() = default;
  // Asks the running server, if there is one, to read the settings again.
  virtual Status RequestReload() = 0;
};

}  // namespace qvx
