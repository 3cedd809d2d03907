// A move-only owner of a Win32 handle, so a copy can never close it twice. Both empty values of the
// API (null for events, INVALID_HANDLE_VALUE for files and pipes) count as holding nothing.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <utility>

namespace qvx::win32 {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  void reset() {
    if (valid()) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A manual-reset, initially non-signalled, unnamed event: what an overlapped transfer waits on.
inline UniqueHandle MakeTransferEvent() { return UniqueHandle{::CreateEventA(nullptr, TRUE, FALSE, nullptr)}; }

// A developer's trace of a failed call with its error code; it changes no behaviour.
inline void TraceFailure(const char* what, DWORD error) {
  char line[160];
  std::snprintf(line, sizeof(line), "qvx: %s failed, error %lu\n", what, static_cast<unsigned long>(error));
  ::OutputDebugStringA(line);
}

}  // namespace qvx::win32
