// Arbitrary bytes as a private-profile file, and as the calibration file. Reads must stay within the
// data and the caller's buffer; a write must read back; the written form must settle; a loaded
// calibration must hold only finite numbers, and so must every one its saves write; a save keeps what
// the file holds beyond its own keys.
//
// The written form of a raw file may still read differently once: a name cut at a NUL keeps the
// blanks before the NUL (as on the platform) until it is read again, and a byte-order mark behind a
// line that disappears reaches the start. So the properties that compare two readings start from the
// third, where the form has settled.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "calibration/calibration_store.h"
#include "support/one_screen.h"
#include "settings/profile_file.h"
#include "support/memory_profile_storage.h"

namespace {

class NoMessages final : public qvx::MessageBoxPort {
 public:
  void ShowMessage(const qvx::UiText&) override {}
};

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckFinite(const qvx::CalibrationData& c) {
  for (const double v :
       {c.OffsetX.Load(), c.OffsetY.Load(), c.PX.Load(), c.PY.Load(), c.CheckX.Load(), c.CheckY.Load()}) {
    Check(std::isfinite(v));
  }
}

constexpr const char* kPath = "docs/qvx.cfg";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  qvx::ProfileFile file(text);
  for (const char* section : {"", "CheckPointData", "Main", "128"}) {
    for (const char* key : {"", "PX", "Language", "|0|0"}) {
      Check(file.ReadString(section, key, "default").size() < qvx::ProfileFile::kValueBufferBytes);
      Check(file.ReadString(section, key, "default", 1).empty());
      (void)file.ReadInt(section, key, 7);
      (void)file.Find(section, key);
    }
  }
  file.WriteString("Main", "Language", "1031");
  file.WriteString(" New ", "\tk", "v ");
  Check(file.Find("Main", "Language") == "1031");
  std::string normal = file.Text();
  qvx::ProfileFile settled;
  for (int reading = 0; reading < 2; ++reading) {
    settled.Load(normal);
    normal = settled.Text();
  }
  settled.Load(normal);
  Check(settled.Text() == normal);
  // What the settled form holds of a key that the saves below do not write, before this write.
  const std::optional<std::string> kept = settled.Find("Main", "Language");
  settled.WriteString("Main", "Language", "2052");
  Check(qvx::ProfileFile(settled.Text()).Find("Main", "Language") == "2052");

  // As the calibration file: on a screen it does not name (the start-up record stays), then on the one
  // it names (the stored record is read, saved and read back).
  qvx::test::MemoryProfileStorage storage('/');
  storage.folders.insert("docs");
  NoMessages messages;
  const qvx::BuiltInLanguage language;
  qvx::CalibrationStore store(storage, qvx::CalibrationFileAt(kPath), messages, language);
  storage.files[kPath] = std::string(text);
  qvx::ServerSettings settings;
  qvx::CalibrationData other;
  other.ScreenX = other.ScreenY = -1;
  store.Load(other, settings, qvx::test::OneScreenOf(other));
  CheckFinite(other);

  const std::optional<int32_t> storedWidth = qvx::AtoiValue(file.ReadString("CheckPointData", "ScreenX", "0"));
  qvx::CalibrationData calibration;
  calibration.ScreenX = storedWidth.value_or(0);
  store.Load(calibration, settings, qvx::test::OneScreenOf(calibration));
  CheckFinite(calibration);
  Check(store.Save(calibration, settings));
  qvx::CalibrationData reloaded;
  reloaded.ScreenX = calibration.ScreenX.Load();
  store.Load(reloaded, settings, qvx::test::OneScreenOf(reloaded));
  CheckFinite(reloaded);

  // A save into the settled form keeps what the file holds beyond its own keys.
  storage.files[kPath] = normal;
  Check(store.Save(reloaded, settings));
  Check(qvx::ProfileFile(storage.files[kPath]).Find("Main", "Language") == kept);
  return 0;
}
