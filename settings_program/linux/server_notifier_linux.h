// Telling the running server to read its settings again: the server's single-instance lock file
// holds its process id; a server that holds the lock, runs as `qvx_server` and belongs to this user
// gets SIGHUP.
#pragma once

#include <optional>
#include <string>

#include "settings_writer.h"

namespace qvx {

class LockFileNotifier final : public ServerNotifier {
 public:
  // `lockPath` nothing: no private runtime folder, so no server can be found. `procRoot` is where the
  // processes are described (/proc).
  explicit LockFileNotifier(std::optional<std::string> lockPath, std::string procRoot = "/proc")
      : lockPath_(std::move(lockPath)), procRoot_(std::move(procRoot)) {}

  // NoServer when the lock is free, the file is missing, a link or not ours, or its id names no
  // running qvx_server of this user; Failed when the signal could not be sent.
  Status RequestReload() override;

 private:
  std::optional<std::string> lockPath_;
  std::string procRoot_;
};

}  // namespace qvx
