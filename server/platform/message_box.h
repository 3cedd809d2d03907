// The program's few message boxes: caption "Server", one OK button, modal on the UI thread.
#pragma once

#include "common/ui_text.h"

namespace qvx {

inline constexpr const char* kMessageBoxCaption = "Server";

class MessageBoxPort {
 public:
  virtual ~MessageBoxPort() = default;
  // Returns when the user has closed the box.
  virtual void ShowMessage(const UiText& text) = 0;
};

}  // namespace qvx
