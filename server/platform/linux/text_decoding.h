// A shell's texts on Linux are UTF-8: the built-in texts already are, a language file's bytes are
// in the Windows code page of its language (1252 for 1031, 936 for 2052, ...) and pass through iconv.
#pragma once

#include <string>

#include "common/ui_text.h"

namespace qvx {

// The text as UTF-8. Bytes that the code page does not hold, or a code page iconv does not know,
// are replaced by U+FFFD, so a broken language file still shows what it can.
std::string DecodeUiText(const UiText& text);

}  // namespace qvx
