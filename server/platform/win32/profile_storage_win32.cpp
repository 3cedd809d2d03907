// Profile files on Windows, read and written whole with the ANSI file calls. A file is replaced by
// writing a temporary file beside it and moving that over the old one, so a crash leaves one whole
// file. The temporary file is named as on Linux, "NAME.tmp-PID-N" (this process's id and a counter),
// so no two writers share one, and one left by a process killed before its move names its writer: the
// next save removes such leftovers of ours whose writer no longer runs. Where that name would not fit
// the platform's path limit, the temporary name is the file's own with its last character changed, as
// long as the path, so every path that fits also fits for the move; the next save reuses that one. A
// move refused while a scanner or an editor holds the old file is tried again for about a second,
// then ReplaceFileA (which copes with a file held open for reading and writing) is tried; the file is
// never rewritten in place, where a crash or a power cut would truncate it. A save that cannot
// replace the file fails, the old file stays and the temporary file is removed. A read-only file is
// never written, and neither is a link or a folder of that name: the move would replace the link.
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile_storage.h"
#include "platform/regular_file.h"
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

// Readers that allow writing may keep the file open meanwhile. `creation` is CREATE_NEW for a name of
// this process's own, which nothing may already hold, or CREATE_ALWAYS for the reused one.
bool WriteWholeFile(const std::string& path, std::string_view bytes, DWORD creation) {
  win32::UniqueHandle file{::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         creation, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (!file.valid()) {
    win32::TraceFailure("CreateFileA (profile write)", ::GetLastError());
    return false;
  }
  return WriteAll(file.get(), bytes) && ::FlushFileBuffers(file.get());
}

constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr std::size_t kMaxPathLength = MAX_PATH - 1;

std::size_t NameStart(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? 0 : separator + 1;
}

struct Temporary {
  std::string path;
  bool ownName = false;  // "NAME.tmp-PID-N", not the reused name as long as the path
};

Temporary TemporaryBeside(const std::string& path, unsigned counter) {
  std::string named = path;
  named.append(kTemporaryInfix)
      .append(std::to_string(::GetCurrentProcessId()))
      .append("-")
      .append(std::to_string(counter));
  if (named.size() <= kMaxPathLength) return {named, true};
  std::string reused = path;
  reused.back() = reused.back() == '~' ? '_' : '~';
  return {reused, false};
}

// The writer's process id in a temporary file's name "NAME.tmp-PID-N", when the name is one of ours
// for NAME.
std::optional<DWORD> TemporaryOwner(std::string_view entry, std::string_view prefix) {
  if (entry.substr(0, prefix.size()) != prefix) return std::nullopt;
  entry.remove_prefix(prefix.size());
  const std::size_t dash = entry.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  DWORD pid = 0;
  const auto [end, error] = std::from_chars(entry.data(), entry.data() + dash, pid);
  if (error != std::errc() || end != entry.data() + dash || pid == 0) return std::nullopt;
  unsigned counter = 0;
  const auto [end2, error2] = std::from_chars(entry.data() + dash + 1, entry.data() + entry.size(), counter);
  if (error2 != std::errc() || end2 != entry.data() + entry.size()) return std::nullopt;
  return pid;
}

// True when no running process has this id. This process's own saves are done (they run one at a
// time); an id that cannot be opened for a reason other than its absence (another user's process)
// counts as running, and so does one that still reports STILL_ACTIVE.
bool WriterGone(DWORD pid) {
  if (pid == ::GetCurrentProcessId()) return true;
  const win32::UniqueHandle process{::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)};
  if (!process.valid()) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  return ::GetExitCodeProcess(process.get(), &code) && code != STILL_ACTIVE;
}

// The SIDs a file this process creates may have as its owner: the user's, and the token's default
// owner (the Administrators group for an elevated token).
std::vector<std::vector<BYTE>> OwnSids() {
  std::vector<std::vector<BYTE>> sids;
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return sids;
  const win32::UniqueHandle token{raw};
  for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
    DWORD size = 0;
    ::GetTokenInformation(token.get(), kind, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.get(), kind, buffer.data(), size, &size)) continue;
    const PSID sid = kind == TokenUser ? reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid
                                       : reinterpret_cast<const TOKEN_OWNER*>(buffer.data())->Owner;
    if (sid == nullptr || !::IsValidSid(sid)) continue;
    const auto* first = static_cast<const BYTE*>(sid);
    sids.emplace_back(first, first + ::GetLengthSid(sid));
  }
  return sids;
}

bool OwnedByThisUser(const std::string& path, const std::vector<std::vector<BYTE>>& own) {
  DWORD size = 0;
  ::GetFileSecurityA(path.c_str(), OWNER_SECURITY_INFORMATION, nullptr, 0, &size);
  std::vector<BYTE> descriptor(size);
  if (size == 0 || !::GetFileSecurityA(path.c_str(), OWNER_SECURITY_INFORMATION, descriptor.data(), size, &size)) {
    return false;
  }
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!::GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || owner == nullptr) return false;
  return std::any_of(own.begin(), own.end(), [owner](const std::vector<BYTE>& sid) {
    return ::EqualSid(owner, const_cast<BYTE*>(sid.data())) != FALSE;
  });
}

// Removes the temporary files of `path` that a process killed mid-save left: plain files (no folder,
// no link) of this user whose writer no longer runs.
void RemoveStaleTemporariesOf(const std::string& path) {
  const std::size_t nameStart = NameStart(path);
  const std::string folder = path.substr(0, nameStart);  // with its separator, or "" for the current one
  const std::string prefix = path.substr(nameStart) + std::string(kTemporaryInfix);
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((folder + prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::optional<std::vector<std::vector<BYTE>>> own;  // looked up once there is a candidate
  do {
    // The search also matches short 8.3 names; only the long name decides.
    const std::optional<DWORD> writer = TemporaryOwner(found.cFileName, prefix);
    if (!writer || (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    if (!WriterGone(*writer)) continue;
    const std::string candidate = folder + found.cFileName;
    if (!own) own = OwnSids();
    if (OwnedByThisUser(candidate, *own)) ::DeleteFileA(candidate.c_str());
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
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

// In the words the Linux storage uses too, so a message reads the same on both.
std::string FailureText(DWORD error) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_DIRECTORY: return "its folder does not exist";
    case ERROR_ACCESS_DENIED: return "permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    case ERROR_WRITE_PROTECT: return "the disk is read-only";
    default: return "the file cannot be written (error " + std::to_string(error) + ")";
  }
}

class Win32ProfileStorage final : public ProfileStorage {
 protected:
  FileText ReadBytes(const std::string& path) override { return ReadRegularFile(path, kMaxProfileFileBytes); }

  Outcome ReplaceBytes(const std::string& path, std::string_view bytes) override {
    if (path.empty()) return {false, "no path"};
    // A read-only file is not to be written, whichever way; a move over it would not ask.
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {false, "it is a folder"};
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return {false, "it is a link"};
      if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return {false, "it is read-only"};
    }
    RemoveStaleTemporariesOf(path);
    // Unique within the process by the counter (calls come one at a time, under the storage's lock)
    // and between processes by the id.
    const Temporary temporary = TemporaryBeside(path, nextTemporary_++);
    if (WriteWholeFile(temporary.path, bytes, temporary.ownName ? CREATE_NEW : CREATE_ALWAYS) &&
        MoveOver(temporary.path, path)) {
      return {true, {}};
    }
    const DWORD error = ::GetLastError();
    ::DeleteFileA(temporary.path.c_str());
    return {false, FailureText(error)};
  }

  void RemoveStaleTemporaries(const std::string& path) override { RemoveStaleTemporariesOf(path); }

  bool Exists(const std::string& path) override {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  void MakeFolder(const std::string& folder) override { ::CreateDirectoryA(folder.c_str(), nullptr); }

 private:
  unsigned nextTemporary_ = 0;
};

}  // namespace

ProfileStorage& SystemProfileStorage() {
  static Win32ProfileStorage storage;
  return storage;
}

}  // namespace qvx
