// Profile files on Windows, read and written whole with the ANSI file calls. A file is replaced by
// writing a temporary file beside it and moving that over the old one, so a crash leaves one whole
// file. The temporary name is the file's own with its last character changed: it is no longer than
// the path, so every path that fits the platform's limit also fits for the move. A move refused while
// a scanner or an editor holds the old file is tried again for about a second, then ReplaceFileA
// (which copes with a file held open for reading and writing) is tried; the file is never rewritten
// in place, where a crash or a power cut would truncate it. A save that cannot replace the file fails,
// the old file stays and the temporary file is removed. A read-only file is never written.
#include <algorithm>

#include "platform/profile_storage.h"
#include "platform/win32/unique_handle.h"

namespace qvx {
namespace {

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    constexpr std::size_t kMaxChunk = 1u << 30;
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kMaxChunk));
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// Readers that allow writing may keep the file open meanwhile.
bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  win32::UniqueHandle file{::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (!file.valid()) {
    win32::TraceFailure("CreateFileA (profile write)", ::GetLastError());
    return false;
  }
  return WriteAll(file.get(), bytes) && ::FlushFileBuffers(file.get());
}

std::string TemporaryBeside(const std::string& path) {
  std::string temporary = path;
  temporary.back() = temporary.back() == '~' ? '_' : '~';
  return temporary;
}

constexpr int kMoveAttempts = 10;
constexpr DWORD kMoveRetryMs = 100;

bool MoveOver(const std::string& temporary, const std::string& path) {
  for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
    if (attempt > 0) ::Sleep(kMoveRetryMs);
    if (::MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = ::GetLastError();
    // Only a file that is in use may become free; anything else will not change by waiting.
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) break;
  }
  if (::ReplaceFileA(path.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return true;
  }
  win32::TraceFailure("ReplaceFileA (profile)", ::GetLastError());
  return false;
}

class Win32ProfileStorage final : public ProfileStorage {
 protected:
  FileText ReadBytes(const std::string& path) override {
    win32::UniqueHandle file{::CreateFileA(path.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.valid()) {
      const DWORD error = ::GetLastError();
      const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
      return {missing ? ReadStatus::Missing : ReadStatus::Unreadable, {}};
    }
    FileText text{ReadStatus::Ok, {}};
    char chunk[4096];
    for (;;) {
      DWORD n = 0;
      if (!::ReadFile(file.get(), chunk, sizeof(chunk), &n, nullptr)) return {ReadStatus::Unreadable, {}};
      if (n == 0) return text;
      text.bytes.append(chunk, n);
    }
  }

  bool ReplaceBytes(const std::string& path, std::string_view bytes) override {
    if (path.empty()) return false;
    // A read-only file is not to be written, whichever way; a move over it would not ask.
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
    const std::string temporary = TemporaryBeside(path);
    if (WriteWholeFile(temporary, bytes) && MoveOver(temporary, path)) return true;
    ::DeleteFileA(temporary.c_str());
    return false;
  }

  bool Exists(const std::string& path) override {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  void MakeFolder(const std::string& folder) override { ::CreateDirectoryA(folder.c_str(), nullptr); }
};

}  // namespace

ProfileStorage& SystemProfileStorage() {
  static Win32ProfileStorage storage;
  return storage;
}

}  // namespace qvx
