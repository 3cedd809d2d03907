// The settings key's writer on Windows: HKEY_LOCAL_MACHINE\Software\QVX_Server in the registry view
// of a 32-bit program, where the server reads it in every build. Numbers are REG_DWORD, texts REG_SZ.
// All or nothing: what each value held (or that it was missing) is read before anything is written,
// and put back when a later write fails.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "settings_writer.h"

namespace qvx::win32 {

// The registry calls the writer makes, one place for a test to make one of them fail.
class RegistryCalls {
 public:
  virtual ~RegistryCalls() = default;
  virtual LONG CreateKey(const char* subKey, REGSAM access, HKEY* key);
  virtual LONG Query(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size);
  virtual LONG Set(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size);
  virtual LONG Delete(HKEY key, const char* name);
};

class RegistrySettingsWriter final : public SettingsWriter {
 public:
  // `subKey` under HKEY_LOCAL_MACHINE; `calls` (the real ones when null) must outlive the writer.
  explicit RegistrySettingsWriter(std::string subKey = "Software\\QVX_Server", RegistryCalls* calls = nullptr);

  Result Write(std::span<const SettingChange> changes) override;

 private:
  struct Previous {
    bool existed = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
  };

  LONG ReadPrevious(HKEY key, const char* name, Previous& previous);
  // Puts back the values of changes [0, count); false when one of them could not be.
  bool PutBack(HKEY key, std::span<const SettingChange> changes, const std::vector<Previous>& previous, size_t count);

  std::string subKey_;
  RegistryCalls ownCalls_;
  RegistryCalls& calls_;
};

}  // namespace qvx::win32
