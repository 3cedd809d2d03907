// The files behind the private-profile reader and writer: a whole file read, a whole file replaced,
// one folder level created. Every call of one storage runs under its one lock, so a read-modify-write
// of a file by one thread never interleaves with another thread's: the calibration saves of the UI
// thread and of the worker, and the language choice, all go through the same storage.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/regular_file.h"

namespace qvx {

class ProfileStorage {
 public:
  // A profile file is read as a regular file of at most kMaxProfileFileBytes: anything else (a FIFO,
  // a device, a huge file) is Unreadable, and a reader takes it as a missing file.
  using ReadStatus = FileReadStatus;
  using FileText = FileRead;
  // What an Update did. `why` says, for a person, why the file was not written (empty when it was,
  // or when the edit left it alone); it converts to the plain answer, written or not.
  struct Outcome {
    bool written = false;
    std::string why;
    operator bool() const { return written; }  // NOLINT: read as the yes or no it stands for
  };
  // Given the file's bytes ("" for a missing file), the bytes to write, or nothing to leave it alone.
  using Edit = std::function<std::optional<std::string>(std::string_view current)>;

  virtual ~ProfileStorage() = default;

  FileText Read(const std::string& path) {
    std::lock_guard lock(mutex_);
    return ReadBytes(path);
  }

  // Reads, edits and writes the file as one step. A file that exists but cannot be read is left alone,
  // so its other sections are never lost.
  Outcome Update(const std::string& path, const Edit& edit) {
    std::lock_guard lock(mutex_);
    failure_.clear();
    const FileText current = ReadBytes(path);
    if (current.status == ReadStatus::Unreadable) {
      return Failed(current.why.empty() ? "the file cannot be read" : current.why);
    }
    const std::optional<std::string> next = edit(current.bytes);
    if (!next) return {};
    Outcome outcome = ReplaceBytes(path, *next);
    if (!outcome) return Failed(outcome.why.empty() ? "the file cannot be written" : std::move(outcome.why));
    return outcome;
  }

  // Why the last Update did not write, in plain words for the user; empty when it wrote.
  std::string LastFailure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }

  // Removes what saves of this program, killed between their temporary file and its rename, left
  // beside `path` (the start-up does it once, and every save again).
  void RemoveLeftovers(const std::string& path) {
    std::lock_guard lock(mutex_);
    RemoveStaleTemporaries(path);
  }

  // Creates `folder` when nothing of that name exists; only that last level, its parent must exist.
  void EnsureFolder(const std::string& folder) {
    std::lock_guard lock(mutex_);
    if (!Exists(folder)) MakeFolder(folder);
  }

 protected:
  virtual FileText ReadBytes(const std::string& path) = 0;
  // Replaces the whole file through a temporary file renamed over it, so a crash leaves the old file
  // or the new one, never a part; a file that cannot be replaced is left as it was.
  virtual Outcome ReplaceBytes(const std::string& path, std::string_view bytes) = 0;
  virtual void RemoveStaleTemporaries(const std::string&) {}
  virtual bool Exists(const std::string& path) = 0;
  virtual void MakeFolder(const std::string& folder) = 0;

 private:
  Outcome Failed(std::string why) {
    failure_ = why;
    return {false, std::move(why)};
  }

  std::mutex mutex_;
  std::string failure_;
};

// The platform's files, one storage for the whole process.
ProfileStorage& SystemProfileStorage();

}  // namespace qvx
