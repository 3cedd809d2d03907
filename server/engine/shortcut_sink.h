// How the pen engine reaches the shortcut actions of the drawing program (edge keys, contact size),
// and the one table of the codes it sends.
#pragma once

namespace qvx {

namespace shortcut_code {
inline constexpr int kFreeMove = 2;        // a contact between FreeMoveSize and EraserSize
inline constexpr int kEdgeKey1Down = 20;   // edge key 1 pressed; keys 2 to 4 follow as 21, 22, 23
inline constexpr int kEraser = 20;         // a contact at least EraserSize: the same code as edge key 1
inline constexpr int kEdgeKey4Down = 23;
inline constexpr int kToolOff = 24;        // an edge key released, or a contact ended with a tool engaged
inline constexpr int kEdgeKeyUp = kToolOff;
inline constexpr int kPen = 25;            // any other contact
}  // namespace shortcut_code

class ShortcutSink {
 public:
  virtual ~ShortcutSink() = default;
  virtual void RunShortcutAction(int code) = 0;
};

}  // namespace qvx
