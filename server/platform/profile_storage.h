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

namespace qvx {

class ProfileStorage {
 public:
  enum class ReadStatus { Ok, Missing, Unreadable };
  struct FileText {
    ReadStatus status = ReadStatus::Missing;
    std::string bytes;
  };
  // Given the file's bytes ("" for a missing file), the bytes to write, or nothing to leave it alone.
  using Edit = std::function<std::optional<std::string>(std::string_view current)>;

  virtual ~ProfileStorage() = default;

  FileText Read(const std::string& path) {
    std::lock_guard lock(mutex_);
    return ReadBytes(path);
  }

  // Reads, edits and writes the file as one step. A file that exists but cannot be read is left alone,
  // so its other sections are never lost. True when the file was written.
  bool Update(const std::string& path, const Edit& edit) {
    std::lock_guard lock(mutex_);
    failure_.clear();
    const FileText current = ReadBytes(path);
    if (current.status == ReadStatus::Unreadable) {
      failure_ = "the file cannot be read";
      return false;
    }
    const std::optional<std::string> next = edit(current.bytes);
    if (!next) return false;
    if (ReplaceBytes(path, *next)) return true;
    if (failure_.empty()) failure_ = "the file cannot be written";
    return false;
  }

  // Why the last Update did not write, in plain words for the user; empty when it wrote.
  std::string LastFailure() {
    std::lock_guard lock(mutex_);
    return failure_;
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
  virtual bool ReplaceBytes(const std::string& path, std::string_view bytes) = 0;
  virtual bool Exists(const std::string& path) = 0;
  virtual void MakeFolder(const std::string& folder) = 0;
  // For ReplaceBytes: why it failed, when it can say.
  void SetFailure(std::string why) { failure_ = std::move(why); }

 private:
  std::mutex mutex_;
  std::string failure_;
};

// The platform's files, one storage for the whole process.
ProfileStorage& SystemProfileStorage();

}  // namespace qvx
