// A picture above every window at a point of the desktop, on a compositor with a layer shell
// (wlroots compositors, KDE): a surface of the overlay layer anchored to the top-left corner of the
// output that holds the point, with the point's distance from that corner as its margins. It takes
// no input (an empty input region: a click at the pen reaches the window under it) and never the
// keyboard. This is how the hold indicator and the screen notice stand at a point on Qt's wayland
// platform, where a window cannot be placed. It speaks over a connection of its own, whose events
// the Qt event loop delivers.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

namespace qvx {

class LayerShellOverlay {
 public:
  // Null, with the reason in `why`, when no compositor answers or it lacks a part the overlay needs.
  // `nameSpace` names the surface for the compositor's rules.
  static std::unique_ptr<LayerShellOverlay> Open(const char* nameSpace, std::string& why);

  virtual ~LayerShellOverlay() = default;
  // Shows `picture` (device pixels, its alpha blended by the compositor) with its top-left corner at
  // the device point (x, y), or moves it there with this picture: each call is one commit.
  virtual void Show(const QImage& picture, int32_t x, int32_t y) = 0;
  // Takes the surface away; the next Show makes a new one.
  virtual void Hide() = 0;
};

}  // namespace qvx
