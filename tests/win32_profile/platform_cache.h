// What a test that mixes the platform's profile functions with our own writes must do about the
// platform's cache of the files it has read.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <string>

namespace qvx {

// The platform's functions read a file again when its time stamp has changed, as they must, and
// otherwise use what they hold. Two writes within one tick of the file system's clock would leave
// the stamp as it was, and the second call would see the first one's text before it was read back
// (the blanks after a written name not yet dropped). A distinct stamp after every write makes each
// call see the file as it is on disk, as every call of ours does. The program itself never mixes
// the two, so this is the test's concern only.
inline void MarkChanged(const std::string& path) {
  static int stamps = 0;
  HANDLE file = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  constexpr uint64_t kYear2001 = 126227808000000000ull;  // in 100 ns units since 1601
  constexpr uint64_t kSecond = 10000000ull;
  const uint64_t stamp = kYear2001 + kSecond * static_cast<uint64_t>(++stamps);
  FILETIME time{static_cast<DWORD>(stamp), static_cast<DWORD>(stamp >> 32)};
  ::SetFileTime(file, nullptr, nullptr, &time);
  ::CloseHandle(file);
}

}  // namespace qvx
