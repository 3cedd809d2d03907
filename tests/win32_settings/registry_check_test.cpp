// The settings check against the real key in the registry's 32-bit view, where the settings program
// writes: each value the loader cannot take as the settings window has it is named once, with what is
// used instead, and a value of the 64-bit view is not the server's.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/settings_source.h"
#include "settings/settings_check.h"

namespace qvx {
namespace {

bool Put(REGSAM view, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsSubKey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const bool set = ::RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  ::RegCloseKey(key);
  return set;
}
bool PutDword(const char* name, uint32_t value, REGSAM view = KEY_WOW64_32KEY) {
  return Put(view, name, REG_DWORD, &value, sizeof(value));
}
// With its terminator, as reg.exe and the settings program write a string.
bool PutString(const char* name, const std::string& text) {
  return Put(KEY_WOW64_32KEY, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}
void DeleteKey(REGSAM view) { ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kSettingsSubKey, view, 0); }

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

class RegistrySettingsCheck : public testing::Test {
 protected:
  void SetUp() override {
    DeleteKey(KEY_WOW64_32KEY);
    DeleteKey(KEY_WOW64_64KEY);
  }
  void TearDown() override { SetUp(); }

  std::unique_ptr<SettingsSource> source_ = MakeSystemSettingsSource();
};

TEST_F(RegistrySettingsCheck, NamesEachValueTheServerCannotTakeAsTheWindowHasIt) {
  ASSERT_TRUE(PutDword("RightClick", 1) && PutDword("TouchMode", 7) && PutDword("RightClick_Delayvalue", 20) &&
              PutString("DoubleClick_Speedvalue", "slow") && PutString("RightClick_Areavalue", "abc") &&
              PutDword("Colour", 3) && PutDword("ZoomSize", 999) && PutString("DevicePath", "\\\\.\\pipe\\board"))
      << "the key could not be written (on Windows this needs an administrator)";
  // A key of the 64-bit view is another program's: the server reads the 32-bit one.
  ASSERT_TRUE(PutDword("Unknown64", 1, KEY_WOW64_64KEY));

  const std::vector<std::string> expected = {
      "value TouchMode: TouchMode=7 is not 1 or 2; 7 is used as it is",
      "value RightClick_Delayvalue: RightClick_Delayvalue=20 is outside 200 to 10000; 20 is used as it is",
      // A string where a number belongs: five bytes are no DWORD...
      "value DoubleClick_Speedvalue: DoubleClick_Speedvalue=slow is not a number; the value in use stays (at start: "
      "the default 500)",
      // ...but three letters and the terminator are four bytes, which the server takes as one.
      "value RightClick_Areavalue: RightClick_Areavalue=abc is outside 1 to 100; 6513249 is used as it is",
      "value Colour: unknown setting Colour; ignored",
  };
  EXPECT_EQ(Sorted(CheckSettings(*source_)), Sorted(expected));
}

TEST_F(RegistrySettingsCheck, AKeyWithoutProblemsOrNoKeyHasNone) {
  EXPECT_TRUE(CheckSettings(*source_).empty());  // no key: every value its default
  ASSERT_TRUE(PutDword("RightClick", 0) && PutDword("TouchMode", 1) && PutString("BoardModel", "QX 78"));
  EXPECT_TRUE(CheckSettings(*source_).empty());
}

}  // namespace
}  // namespace qvx
