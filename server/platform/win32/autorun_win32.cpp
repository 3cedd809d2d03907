// Start with Windows: the value "Velmora Server" under the machine's Run key. The key is opened in the
// registry view of a 32-bit program in every build, where the program's 32-bit companions look too.
// A standard user may read the key but not write it; a refusal is reported, so the menu's check mark
// never claims an entry that is not there.
#include <cstdint>

#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_ports.h"

namespace qvx::win32 {
namespace {

// The Run key of the 32-bit view, opened (or, to register, created: a 64-bit system without 32-bit
// programs may not have it yet) for `access`.
class RunKey {
 public:
  enum class Mode : uint8_t { Open, Create };
  RunKey(REGSAM access, Mode mode) {
    const REGSAM sam = access | KEY_WOW64_32KEY;
    status_ = mode == Mode::Create
                  ? ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunSubKey, 0, nullptr, 0, sam, nullptr, &key_, nullptr)
                  : ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunSubKey, 0, sam, &key_);
    if (status_ != ERROR_SUCCESS) {
      if (status_ != ERROR_FILE_NOT_FOUND) TraceFailure("Run key", static_cast<DWORD>(status_));
      key_ = nullptr;
    }
  }
  ~RunKey() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  RunKey(const RunKey&) = delete;
  RunKey& operator=(const RunKey&) = delete;
  HKEY get() const { return key_; }
  bool missing() const { return status_ == ERROR_FILE_NOT_FOUND; }

 private:
  HKEY key_ = nullptr;
  LONG status_ = ERROR_SUCCESS;
};

class Win32AutoRun final : public AutoRunPort {
 public:
  bool IsRegistered() override {
    const RunKey key(KEY_READ, RunKey::Mode::Open);
    return key.get() != nullptr &&
           ::RegQueryValueExA(key.get(), kAutoRunValueName, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }

  bool Register(const std::string& command) override {
    const RunKey key(KEY_SET_VALUE, RunKey::Mode::Create);
    if (key.get() == nullptr) return false;
    // The length counts the terminating zero, as REG_SZ asks.
    const LONG status = ::RegSetValueExA(key.get(), kAutoRunValueName, 0, REG_SZ,
                                         reinterpret_cast<const BYTE*>(command.c_str()),
                                         static_cast<DWORD>(command.size() + 1));
    if (status != ERROR_SUCCESS) TraceFailure("RegSetValueExA (Run)", static_cast<DWORD>(status));
    return status == ERROR_SUCCESS;
  }

  bool Unregister() override {
    const RunKey key(KEY_SET_VALUE, RunKey::Mode::Open);
    if (key.missing()) return true;  // no key, no entry
    if (key.get() == nullptr) return false;
    const LONG status = ::RegDeleteValueA(key.get(), kAutoRunValueName);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
      TraceFailure("RegDeleteValueA (Run)", static_cast<DWORD>(status));
    }
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  }
};

}  // namespace

std::unique_ptr<AutoRunPort> MakeAutoRunPort() { return std::make_unique<Win32AutoRun>(); }

}  // namespace qvx::win32
