// What the picture control needs of its platform: the program's resources, a decoder for whole
// pictures and for one-frame GIFs, a drawing surface, the control's window, and a thread with a stop
// signal for the animation. Windows builds it on OLE pictures and GDI; a Qt build can build it on
// QImage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qvx::picture {

// 0x00BBGGRR, the form in which the dialog gives its colour key.
using Colour = uint32_t;

// A rectangle of surface pixels. The control clips every rectangle it hands to a surface.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;

  bool Empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct PixelSize {
  int32_t width = 0;
  int32_t height = 0;
};

// A resource of the program, by number (the program names none of its resources by text).
class ResourceName {
 public:
  static ResourceName Id(uint16_t id) { return ResourceName(id); }

  uint16_t id() const { return id_; }

 private:
  explicit ResourceName(uint16_t id) : id_(id) {}
  uint16_t id_;
};

// A picture the platform has decoded, ready to be drawn any number of times.
class Picture {
 public:
  virtual ~Picture() = default;
  // Its size in pixels on the control's display.
  virtual PixelSize Size() const = 0;
};

// Pixels copied out of a surface, to be put back later.
class SavedArea {
 public:
  virtual ~SavedArea() = default;
};

// The drawing surface. Every rectangle it is given lies inside it and is not empty.
class Surface {
 public:
  virtual ~Surface() = default;
  virtual void Fill(const Rect& area, Colour colour) = 0;
  // Draws the picture scaled to `place`, changing only pixels inside `clip`; false when it failed.
  virtual bool Render(const Picture& picture, const Rect& place, const Rect& clip) = 0;
  // Null when the pixels could not be saved.
  virtual std::unique_ptr<SavedArea> Save(const Rect& area) = 0;
  virtual void Restore(const SavedArea& saved, const Rect& area) = 0;
};

enum class SystemColour { kButtonFace, kMenu };

class PicturePlatform {
 public:
  virtual ~PicturePlatform() = default;
  // The bytes of a resource of the program; nothing when it is missing or cannot be read.
  virtual std::optional<std::vector<uint8_t>> ReadResource(const ResourceName& name, const std::string& type) = 0;
  // Null when the decoder rejects the data.
  virtual std::unique_ptr<Picture> Decode(std::span<const uint8_t> data) = 0;
  // A surface for the control's display; null when one of that size cannot be made.
  virtual std::unique_ptr<Surface> MakeSurface(int32_t width, int32_t height) = 0;
  virtual Colour SystemColourOf(SystemColour which) = 0;
  // Gives the control this size, keeping its position and z-order.
  virtual void ResizeControl(int32_t width, int32_t height) = 0;
  // Asks for a repaint of the control, without erasing. Called from the animation thread too.
  virtual void InvalidateControl() = 0;
};

// A manual-reset event: once set, every wait returns at once until it is reset.
class StopEvent {
 public:
  virtual ~StopEvent() = default;
  // True when the event is set, at once or within `ms`.
  virtual bool Wait(uint32_t ms) = 0;
  virtual void Set() = 0;
  virtual void Reset() = 0;
};

// A running thread. Destroying it releases the handle; it is destroyed only once the thread ended.
class AnimationThread {
 public:
  virtual ~AnimationThread() = default;
  // True when the thread has ended, at once or within `ms`.
  virtual bool WaitForEnd(uint32_t ms) = 0;
};

class ThreadPlatform {
 public:
  virtual ~ThreadPlatform() = default;
  // Null when no event can be made.
  virtual std::unique_ptr<StopEvent> MakeStopEvent() = 0;
  // Runs `body` on a new thread; null when none can be started.
  virtual std::unique_ptr<AnimationThread> StartThread(std::function<void()> body) = 0;
};

}  // namespace qvx::picture
