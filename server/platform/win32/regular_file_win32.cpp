// Regular files on Windows: a named pipe or a device (NUL, CON, COM1) opens as a handle whose type is
// not a disk file, and reading one would block or never end; a folder does not open as a file.
#include <algorithm>
#include <string>

#include "platform/regular_file.h"
#include "platform/win32/unique_handle.h"

namespace qvx {
namespace {

std::string Reason(DWORD error) {
  char text[256] = {};
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof(text), nullptr);
  std::string reason(text, length);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
  return reason.empty() ? "error " + std::to_string(error) : reason;
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {FileReadStatus::Unreadable, {}, "it is a folder"};
  }
  // Writers may keep the file open meanwhile, as the profile functions allow.
  const win32::UniqueHandle file{::CreateFileA(path.c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (!file.valid()) {
    const DWORD error = ::GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return {missing ? FileReadStatus::Missing : FileReadStatus::Unreadable, {}, Reason(error)};
  }
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return {FileReadStatus::Unreadable, {}, "not a regular file"};
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file.get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {FileReadStatus::Unreadable, {}, "it is a folder"};
  }
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file.get(), &size) && static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    return {FileReadStatus::Unreadable, {}, TooLargeReason(maxBytes)};
  }
  FileRead text{FileReadStatus::Ok, {}, {}};
  char chunk[4096];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), chunk, sizeof(chunk), &n, nullptr)) {
      return {FileReadStatus::Unreadable, {}, Reason(::GetLastError())};
    }
    if (n == 0) return text;
    if (text.bytes.size() + n > maxBytes) return {FileReadStatus::Unreadable, {}, TooLargeReason(maxBytes)};
    text.bytes.append(chunk, n);
  }
}

}  // namespace qvx
