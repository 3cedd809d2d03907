// The about box's two lines: our copyright, and the version line with the board's extent and AD
// value as the last connection left them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/shell_port.h"

namespace qvx {

inline constexpr const char* kCopyrightLine = "Copyright (C) 2007-2026 Velmora Tech. All rights reserved.";

// The labels of the version line and the button's text, from the language in use.
struct AboutBoxLabels {
  std::string server = "Server Ver";
  std::string hardware = "Heard Ver";
  UiText okButton;  // empty: the template's own
};

inline AboutBoxTexts MakeAboutBoxTexts(int32_t lenX, int32_t lenY, int32_t ad, const AboutBoxLabels& labels = {}) {
  // 3 x 11 characters of signed 32-bit numbers always fit, and labels of up to 40 characters each.
  char version[192];
  std::snprintf(version, sizeof(version), "(%.40s 3.2.2009.803)-(%.40s 1.0.0.0)-(%d.%d.%d)", labels.server.c_str(),
                labels.hardware.c_str(), lenX, lenY, ad);
  return AboutBoxTexts{UiText(kCopyrightLine), version, labels.okButton};
}

}  // namespace qvx
