// The settings program's registry writer against the real registry, under a key of the test's own in
// the 32-bit view: what it writes is read back there with its type and bytes, what it is not given
// stays byte for byte, and a refused open or a failed write changes nothing.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "registry_settings_writer.h"
#include "settings/setting_table.h"

namespace qvx::win32 {
namespace {

const char* const kTestKey = "Software\\QVX_Server_WriterTest";

struct Stored {
  DWORD type = REG_NONE;
  std::string bytes;
  bool operator==(const Stored&) const = default;
};

std::optional<Stored> Read(const char* name, REGSAM view = KEY_WOW64_32KEY) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return std::nullopt;
  char data[512]{};
  DWORD size = sizeof(data);
  Stored stored;
  const LONG status = ::RegQueryValueExA(key, name, nullptr, &stored.type, reinterpret_cast<BYTE*>(data), &size);
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  stored.bytes.assign(data, size);
  return stored;
}

std::string DwordBytes(int32_t value) {
  std::string bytes(sizeof(value), '\0');
  std::memcpy(bytes.data(), &value, sizeof(value));
  return bytes;
}

void Put(const char* name, DWORD type, const std::string& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key,
                              nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(::RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
}

SettingChange Number(const char* name, int32_t value) {
  SettingChange change;
  change.row = FindSettingRow(name);
  change.number = value;
  return change;
}

SettingChange Text(const char* name, std::string value) {
  SettingChange change;
  change.row = FindSettingRow(name);
  change.text = std::move(value);
  return change;
}

// The real calls, with one of them made to fail.
class FaultyCalls final : public RegistryCalls {
 public:
  LONG CreateKey(const char* subKey, REGSAM access, HKEY* key) override {
    if (createStatus != ERROR_SUCCESS) return createStatus;
    return RegistryCalls::CreateKey(subKey, access, key);
  }
  LONG Query(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size) override {
    if (queryFailsFor == name) return ERROR_ACCESS_DENIED;
    return RegistryCalls::Query(key, name, type, data, size);
  }
  LONG Set(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) override {
    ++sets;
    if (sets == failSet) return ERROR_WRITE_FAULT;
    if (sets > failSet && failPutBack) return ERROR_WRITE_FAULT;
    return RegistryCalls::Set(key, name, type, data, size);
  }

  LONG createStatus = ERROR_SUCCESS;
  std::string queryFailsFor;
  int failSet = 0;  // the n-th Set fails (from 1); 0: none
  bool failPutBack = false;
  int sets = 0;
};

class RegistryWriter : public testing::Test {
 protected:
  void SetUp() override {
    ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kTestKey, KEY_WOW64_32KEY, 0);
    // What the key held before: a number, a text the writer is never given, and a value no row names.
    Put("RightClick", REG_DWORD, DwordBytes(1));
    Put("BoardModel", REG_SZ, std::string("QVX-8020 \xE9", 10) + '\0');
    Put("Vendor_Extra", REG_BINARY, std::string("\x01\x02\x00\x03", 4));
    before_ = Snapshot();
  }
  void TearDown() override { ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kTestKey, KEY_WOW64_32KEY, 0); }

  std::vector<std::optional<Stored>> Snapshot() {
    std::vector<std::optional<Stored>> values;
    for (const char* name : kNames) values.push_back(Read(name));
    return values;
  }

  static constexpr const char* kNames[] = {"RightClick", "BoardModel", "Vendor_Extra", "EraserSize", "DevicePath"};
  std::vector<std::optional<Stored>> before_;
};

TEST_F(RegistryWriter, WritesDwordsAndTextsIntoThe32BitViewAndLeavesTheRestAlone) {
  RegistrySettingsWriter writer(kTestKey);
  const std::vector<SettingChange> changes{Number("RightClick", 0), Number("EraserSize", -5),
                                           Text("DevicePath", "\\\\.\\pipe\\qvx")};
  const SettingsWriter::Result result = writer.Write(changes);
  ASSERT_EQ(result.status, SettingsWriter::Status::Written) << result.detail;

  EXPECT_EQ(Read("RightClick"), (Stored{REG_DWORD, DwordBytes(0)}));
  EXPECT_EQ(Read("EraserSize"), (Stored{REG_DWORD, DwordBytes(-5)}));
  // With its terminator, as the server's 200-byte read expects.
  EXPECT_EQ(Read("DevicePath"), (Stored{REG_SZ, std::string("\\\\.\\pipe\\qvx") + '\0'}));
  EXPECT_EQ(Read("BoardModel"), before_[1]);
  EXPECT_EQ(Read("Vendor_Extra"), before_[2]);
  // Not in the 64-bit view, which the server never reads.
  EXPECT_FALSE(Read("RightClick", KEY_WOW64_64KEY).has_value());
}

TEST_F(RegistryWriter, CreatesAMissingKey) {
  ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kTestKey, KEY_WOW64_32KEY, 0);
  RegistrySettingsWriter writer(kTestKey);
  const std::vector<SettingChange> changes{Number("RightClick", 0)};
  ASSERT_EQ(writer.Write(changes).status, SettingsWriter::Status::Written);
  EXPECT_EQ(Read("RightClick"), (Stored{REG_DWORD, DwordBytes(0)}));
}

// A write that fails part way puts back what was written before it: a value that existed gets its
// old type and bytes, one that was missing is removed again.
TEST_F(RegistryWriter, AFailedWritePutsBackWhatWasWritten) {
  for (const int failing : {1, 2, 3}) {
    SCOPED_TRACE(failing);
    FaultyCalls calls;
    calls.failSet = failing;
    RegistrySettingsWriter writer(kTestKey, &calls);
    const std::vector<SettingChange> changes{Number("RightClick", 0), Number("EraserSize", 20), Text("BoardModel", "X")};
    const SettingsWriter::Result result = writer.Write(changes);
    EXPECT_EQ(result.status, SettingsWriter::Status::Failed);
    EXPECT_NE(result.detail.find(changes[static_cast<size_t>(failing - 1)].row->name), std::string::npos) << result.detail;
    EXPECT_EQ(result.detail.find("put back"), std::string::npos) << result.detail;
    EXPECT_EQ(Snapshot(), before_);
  }
}

TEST_F(RegistryWriter, SaysSoWhenAValueCannotBePutBack) {
  FaultyCalls calls;
  calls.failSet = 2;
  calls.failPutBack = true;
  RegistrySettingsWriter writer(kTestKey, &calls);
  const std::vector<SettingChange> changes{Number("RightClick", 0), Number("EraserSize", 20)};
  const SettingsWriter::Result result = writer.Write(changes);
  EXPECT_EQ(result.status, SettingsWriter::Status::Failed);
  EXPECT_NE(result.detail.find("could not be put back"), std::string::npos) << result.detail;
}

// Refusals come before any write.
TEST_F(RegistryWriter, RefusesWithoutWritingAnything) {
  struct Case {
    const char* what;
    LONG createStatus;
    const char* queryFailsFor;
    std::vector<SettingChange> changes;
    const char* detail;
  };
  const std::vector<Case> cases{
      {"a standard user", ERROR_ACCESS_DENIED, "", {Number("RightClick", 0)}, "writing the settings needs an administrator"},
      {"another open failure", ERROR_BADKEY, "", {Number("RightClick", 0)}, "opening the settings key failed"},
      {"an old value that cannot be read", ERROR_SUCCESS, "EraserSize", {Number("RightClick", 0), Number("EraserSize", 20)},
       "reading \"EraserSize\" failed"},
      {"a text longer than the server reads", ERROR_SUCCESS, "", {Number("RightClick", 0), Text("DevicePath", std::string(200, 'x'))},
       "\"DevicePath\" is longer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyCalls calls;
    calls.createStatus = c.createStatus;
    calls.queryFailsFor = c.queryFailsFor;
    RegistrySettingsWriter writer(kTestKey, &calls);
    const SettingsWriter::Result result = writer.Write(c.changes);
    EXPECT_EQ(result.status, SettingsWriter::Status::Refused);
    EXPECT_NE(result.detail.find(c.detail), std::string::npos) << result.detail;
    EXPECT_EQ(calls.sets, 0);
    EXPECT_EQ(Snapshot(), before_);
  }
}

}  // namespace
}  // namespace qvx::win32
