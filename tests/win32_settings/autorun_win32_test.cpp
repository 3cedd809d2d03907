// The Run key entry against the real registry, in the 32-bit view: what Register writes is the
// quoted path whole, as reg.exe reads it back, and Unregister removes it (an absent entry counts
// as removed).
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "platform/win32/win32_ports.h"

namespace qvx {
namespace {

// The entry as the 32-bit view holds it, read with the API: its type and its bytes.
bool ReadEntry(DWORD& type, std::string& bytes) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, win32::kRunSubKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
    return false;
  }
  char data[512]{};
  DWORD size = sizeof(data);
  const bool found = ::RegQueryValueExA(key, win32::kAutoRunValueName, nullptr, &type,
                                        reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS;
  ::RegCloseKey(key);
  bytes.assign(data, size);
  return found;
}

TEST(AutoRunWin32, RegistersTheQuotedPathWithItsTerminatorAndRemovesIt) {
  const auto autoRun = win32::MakeAutoRunPort();
  if (!autoRun->Unregister()) GTEST_SKIP() << "the Run key may not be written here (on Windows: an administrator)";
  EXPECT_FALSE(autoRun->IsRegistered());

  const std::string command = "\"C:\\Program Files\\QVX Server\\QVX_Server.exe\"";
  ASSERT_TRUE(autoRun->Register(command));
  EXPECT_TRUE(autoRun->IsRegistered());
  DWORD type = 0;
  std::string bytes;
  ASSERT_TRUE(ReadEntry(type, bytes));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(bytes, command + std::string(1, '\0'));

  EXPECT_TRUE(autoRun->Unregister());
  EXPECT_FALSE(autoRun->IsRegistered());
  EXPECT_TRUE(autoRun->Unregister());  // already absent
}

}  // namespace
}  // namespace qvx
