// The picture control's platform on Windows: OLE pictures decoded from memory streams and rendered
// into a GDI memory device context with a compatible bitmap, the program's resources, the static
// control's window, and the animation thread started with _beginthreadex and woken by an event.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/picture_port.h"

namespace qvx::win32 {

// A memory device context with a bitmap compatible with the control's display.
class GdiSurface final : public picture::Surface {
 public:
  // Null when the context or the bitmap cannot be made, or the bitmap would not fit in memory.
  static std::unique_ptr<GdiSurface> Make(HDC reference, int32_t width, int32_t height);
  ~GdiSurface() override;
  GdiSurface(const GdiSurface&) = delete;
  GdiSurface& operator=(const GdiSurface&) = delete;

  void Fill(const picture::Rect& area, picture::Colour colour) override;
  bool Render(const picture::Picture& picture, const picture::Rect& place, const picture::Rect& clip) override;
  std::unique_ptr<picture::SavedArea> Save(const picture::Rect& area) override;
  void Restore(const picture::SavedArea& saved, const picture::Rect& area) override;

  // Copies width x height from the surface's origin into `target` at its origin.
  void CopyTo(HDC target, int32_t width, int32_t height) const;
  // Every pixel as 0x00BBGGRR, row by row from the top; empty when they cannot be read.
  std::vector<uint32_t> Pixels() const;
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  GdiSurface(HDC dc, HBITMAP bitmap, HGDIOBJ previous, int32_t width, int32_t height)
      : dc_(dc), bitmap_(bitmap), previous_(previous), width_(width), height_(height) {}

  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
  int32_t width_;
  int32_t height_;
};

class Win32PicturePlatform final : public picture::PicturePlatform {
 public:
  // Resources come from `module`; null is the program's own.
  explicit Win32PicturePlatform(HMODULE module = nullptr) : module_(module) {}

  // The static control the picture is shown in. Until one is attached, sizes and surfaces are
  // those of the screen, and resizing and repainting do nothing.
  void Attach(HWND control) { control_ = control; }

  std::optional<std::vector<uint8_t>> ReadResource(const picture::ResourceName& name, const std::string& type) override;
  std::unique_ptr<picture::Picture> Decode(std::span<const uint8_t> data) override;
  std::unique_ptr<picture::Surface> MakeSurface(int32_t width, int32_t height) override;
  picture::Colour SystemColourOf(picture::SystemColour which) override;
  void ResizeControl(int32_t width, int32_t height) override;
  void InvalidateControl() override;

 private:
  HMODULE module_;
  std::atomic<HWND> control_{nullptr};
};

class Win32ThreadPlatform final : public picture::ThreadPlatform {
 public:
  std::unique_ptr<picture::StopEvent> MakeStopEvent() override;
  std::unique_ptr<picture::AnimationThread> StartThread(std::function<void()> body) override;
};

}  // namespace qvx::win32
