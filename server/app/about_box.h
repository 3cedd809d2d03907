// The about box's two lines: our copyright, and the version line with the board's extent and AD
// value as the last connection left them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "app/shell_port.h"

namespace qvx {

inline constexpr const char* kCopyrightLine = "Copyright (C) 2007-2026 Velmora Tech. All rights reserved.";

inline AboutBoxTexts MakeAboutBoxTexts(int32_t lenX, int32_t lenY, int32_t ad) {
  // 3 x 11 characters of signed 32-bit numbers always fit.
  char version[96];
  std::snprintf(version, sizeof(version), "(Server Ver 3.2.2009.803)-(Heard Ver 1.0.0.0)-(%d.%d.%d)", lenX, lenY, ad);
  return AboutBoxTexts{UiText(kCopyrightLine), version};
}

}  // namespace qvx
