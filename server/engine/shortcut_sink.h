// How the pen engine reaches the shortcut actions of the drawing program (edge keys, contact size).
#pragma once

namespace qvx {

class ShortcutSink {
 public:
  virtual ~ShortcutSink() = default;
  virtual void RunShortcutAction(int code) = 0;
};

}  // namespace qvx
