// The replay's settings key: the script's setting statements, changed at their times, over the
// values of a settings file. A value that is a decimal integer is a DWORD, any other text a
// string. With neither, the key is missing, as on a machine where the settings were never written.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings_source.h"

namespace qvx::replay {

// Value names are matched without regard to case, as in the registry.
struct CaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      const int ca = std::tolower(static_cast<unsigned char>(a[i]));
      const int cb = std::tolower(static_cast<unsigned char>(b[i]));
      if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
  }
};

class MemorySettingsSource final : public SettingsSource {
 public:
  explicit MemorySettingsSource(SettingsSource* base) : base_(base) {}

  void Set(const std::string& name, const std::string& value) { values_[name] = value; }

  bool Open(const char* subKey) override {
    baseOpen_ = base_ != nullptr && base_->Open(subKey);
    return baseOpen_ || !values_.empty();
  }
  void Close() override {
    if (baseOpen_) base_->Close();
    baseOpen_ = false;
  }
  bool ReadDword(const char* name, int32_t& out) override {
    const auto it = values_.find(name);
    if (it == values_.end()) return baseOpen_ && base_->ReadDword(name, out);
    const std::optional<int32_t> value = ParseDword(it->second);
    if (!value) return false;
    out = *value;
    return true;
  }
  bool ReadString(const char* name, std::string& out) override {
    const auto it = values_.find(name);
    if (it == values_.end()) return baseOpen_ && base_->ReadString(name, out);
    if (it->second.size() > kSettingsStringBytes) return false;
    out = it->second;
    return true;
  }

 private:
  SettingsSource* base_;
  bool baseOpen_ = false;
  std::map<std::string, std::string, CaseInsensitiveLess> values_;
};

}  // namespace qvx::replay
