// Pictures on Windows: OleLoadPicture decodes a copy of the bytes through a stream that owns its
// memory; IPicture::Render draws into the control's memory device context, clipped there; the
// program's resources are read with FindResourceA and friends.
#include <objbase.h>
#include <ocidl.h>
#include <olectl.h>

#include <cstring>
#include <limits>
#include <utility>

#include "platform/win32/picture_win32.h"
#include "platform/win32/unique_handle.h"

namespace qvx::win32 {
namespace {

constexpr int kHimetricPerInch = 2540;

// A device context of the control's display, or of the screen, released on every path.
class DisplayDc {
 public:
  explicit DisplayDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
  ~DisplayDc() {
    if (dc_ != nullptr) ::ReleaseDC(window_, dc_);
  }
  DisplayDc(const DisplayDc&) = delete;
  DisplayDc& operator=(const DisplayDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

class OlePicture final : public picture::Picture {
 public:
  OlePicture(IPicture* picture, OLE_XSIZE_HIMETRIC width, OLE_YSIZE_HIMETRIC height, picture::PixelSize pixels)
      : picture_(picture), himetricWidth_(width), himetricHeight_(height), pixels_(pixels) {}
  ~OlePicture() override { picture_->Release(); }
  OlePicture(const OlePicture&) = delete;
  OlePicture& operator=(const OlePicture&) = delete;

  picture::PixelSize Size() const override { return pixels_; }

  bool RenderInto(HDC dc, const picture::Rect& place) const {
    // The source rectangle is in HIMETRIC, upwards from the bottom left: hence the negative height.
    return SUCCEEDED(picture_->Render(dc, place.left, place.top, place.width, place.height, 0, himetricHeight_,
                                      himetricWidth_, -himetricHeight_, nullptr));
  }

 private:
  IPicture* picture_;
  OLE_XSIZE_HIMETRIC himetricWidth_;
  OLE_YSIZE_HIMETRIC himetricHeight_;
  picture::PixelSize pixels_;
};

class GdiSavedArea final : public picture::SavedArea {
 public:
  GdiSavedArea(HDC dc, HBITMAP bitmap, HGDIOBJ previous) : dc_(dc), bitmap_(bitmap), previous_(previous) {}
  ~GdiSavedArea() override {
    ::SelectObject(dc_, previous_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(dc_);
  }
  GdiSavedArea(const GdiSavedArea&) = delete;
  GdiSavedArea& operator=(const GdiSavedArea&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
};

// A memory context with a new bitmap compatible with `reference` selected into it.
struct MemoryBitmap {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
};

bool MakeMemoryBitmap(HDC reference, int32_t width, int32_t height, MemoryBitmap& out) {
  // A device-dependent bitmap holds at most 4 bytes a pixel; keep its size within what GDI
  // addresses, computed in 64 bits so that 65535 x 65535 cannot wrap.
  const int64_t bytes = int64_t{width} * int64_t{height} * 4;
  if (width < 0 || height < 0 || bytes > std::numeric_limits<int32_t>::max()) return false;
  out.dc = ::CreateCompatibleDC(reference);
  if (out.dc == nullptr) {
    TraceFailure("CreateCompatibleDC", ::GetLastError());
    return false;
  }
  out.bitmap = ::CreateCompatibleBitmap(reference, width, height);
  if (out.bitmap == nullptr) {
    TraceFailure("CreateCompatibleBitmap", ::GetLastError());
    ::DeleteDC(out.dc);
    return false;
  }
  out.previous = ::SelectObject(out.dc, out.bitmap);
  return true;
}

uint32_t SwapRedBlue(uint32_t bgrx) { return ((bgrx & 0xFF) << 16) | (bgrx & 0xFF00) | ((bgrx >> 16) & 0xFF); }

}  // namespace

std::unique_ptr<GdiSurface> GdiSurface::Make(HDC reference, int32_t width, int32_t height) {
  MemoryBitmap made;
  if (!MakeMemoryBitmap(reference, width, height, made)) return nullptr;
  return std::unique_ptr<GdiSurface>(new GdiSurface(made.dc, made.bitmap, made.previous, width, height));
}

GdiSurface::~GdiSurface() {
  ::SelectObject(dc_, previous_);
  ::DeleteObject(bitmap_);
  ::DeleteDC(dc_);
}

void GdiSurface::Fill(const picture::Rect& area, picture::Colour colour) {
  const HBRUSH brush = ::CreateSolidBrush(colour);
  if (brush == nullptr) return;
  const RECT r{area.left, area.top, area.left + area.width, area.top + area.height};
  ::FillRect(dc_, &r, brush);
  ::DeleteObject(brush);
}

bool GdiSurface::Render(const picture::Picture& picture, const picture::Rect& place, const picture::Rect& clip) {
  const auto* ole = dynamic_cast<const OlePicture*>(&picture);
  if (ole == nullptr) return false;
  const int saved = ::SaveDC(dc_);
  ::IntersectClipRect(dc_, clip.left, clip.top, clip.left + clip.width, clip.top + clip.height);
  const bool rendered = ole->RenderInto(dc_, place);
  ::RestoreDC(dc_, saved);
  return rendered;
}

std::unique_ptr<picture::SavedArea> GdiSurface::Save(const picture::Rect& area) {
  MemoryBitmap made;
  if (!MakeMemoryBitmap(dc_, area.width, area.height, made)) return nullptr;
  auto saved = std::make_unique<GdiSavedArea>(made.dc, made.bitmap, made.previous);
  ::BitBlt(saved->dc(), 0, 0, area.width, area.height, dc_, area.left, area.top, SRCCOPY);
  return saved;
}

void GdiSurface::Restore(const picture::SavedArea& saved, const picture::Rect& area) {
  const auto* gdi = dynamic_cast<const GdiSavedArea*>(&saved);
  if (gdi == nullptr) return;
  ::BitBlt(dc_, area.left, area.top, area.width, area.height, gdi->dc(), 0, 0, SRCCOPY);
}

void GdiSurface::CopyTo(HDC target, int32_t width, int32_t height) const {
  ::BitBlt(target, 0, 0, width, height, dc_, 0, 0, SRCCOPY);
}

std::vector<uint32_t> GdiSurface::Pixels() const {
  std::vector<uint32_t> pixels;
  if (width_ <= 0 || height_ <= 0) return pixels;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width_;
  info.bmiHeader.biHeight = -height_;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP dib = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib == nullptr) return pixels;
  const HDC copyDc = ::CreateCompatibleDC(dc_);
  const HGDIOBJ previous = ::SelectObject(copyDc, dib);
  if (::BitBlt(copyDc, 0, 0, width_, height_, dc_, 0, 0, SRCCOPY)) {
    ::GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    pixels.reserve(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    for (size_t i = 0; i < static_cast<size_t>(width_) * static_cast<size_t>(height_); ++i) pixels.push_back(SwapRedBlue(p[i]));
  }
  ::SelectObject(copyDc, previous);
  ::DeleteDC(copyDc);
  ::DeleteObject(dib);
  return pixels;
}

std::optional<std::vector<uint8_t>> Win32PicturePlatform::ReadResource(const picture::ResourceName& name,
                                                                       const std::string& type) {
  const char* id = MAKEINTRESOURCEA(name.id());
  const HRSRC found = ::FindResourceA(module_, id, type.c_str());
  if (found == nullptr) return std::nullopt;
  const HGLOBAL loaded = ::LoadResource(module_, found);
  const DWORD size = ::SizeofResource(module_, found);
  const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (bytes == nullptr || size == 0) {
    TraceFailure("LoadResource", ::GetLastError());
    return std::nullopt;
  }
  const auto* first = static_cast<const uint8_t*>(bytes);
  return std::vector<uint8_t>(first, first + size);
}

std::unique_ptr<picture::Picture> Win32PicturePlatform::Decode(std::span<const uint8_t> data) {
  if (data.empty() || data.size() > static_cast<size_t>(std::numeric_limits<LONG>::max())) return nullptr;
  const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, data.size());
  if (memory == nullptr) return nullptr;
  void* locked = ::GlobalLock(memory);
  if (locked == nullptr) {
    ::GlobalFree(memory);
    return nullptr;
  }
  std::memcpy(locked, data.data(), data.size());
  ::GlobalUnlock(memory);

  IStream* stream = nullptr;
  if (FAILED(::CreateStreamOnHGlobal(memory, TRUE, &stream))) {
    ::GlobalFree(memory);
    return nullptr;
  }
  IPicture* loaded = nullptr;
  const HRESULT hr = ::OleLoadPicture(stream, static_cast<LONG>(data.size()), FALSE, IID_IPicture,
                                      reinterpret_cast<void**>(&loaded));
  stream->Release();  // frees the memory, which the stream owns
  if (FAILED(hr) || loaded == nullptr) return nullptr;

  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  loaded->get_Width(&width);
  loaded->get_Height(&height);
  const DisplayDc display(control_);
  picture::PixelSize pixels;
  if (display.get() != nullptr) {
    pixels.width = ::MulDiv(width, ::GetDeviceCaps(display.get(), LOGPIXELSX), kHimetricPerInch);
    pixels.height = ::MulDiv(height, ::GetDeviceCaps(display.get(), LOGPIXELSY), kHimetricPerInch);
  }
  return std::make_unique<OlePicture>(loaded, width, height, pixels);
}

std::unique_ptr<picture::Surface> Win32PicturePlatform::MakeSurface(int32_t width, int32_t height) {
  const DisplayDc display(control_);
  if (display.get() == nullptr) return nullptr;
  return GdiSurface::Make(display.get(), width, height);
}

picture::Colour Win32PicturePlatform::SystemColourOf(picture::SystemColour which) {
  switch (which) {
    case picture::SystemColour::kButtonFace:
      return ::GetSysColor(COLOR_BTNFACE);
    case picture::SystemColour::kMenu:
      return ::GetSysColor(COLOR_MENU);
  }
  return 0;
}

void Win32PicturePlatform::ResizeControl(int32_t width, int32_t height) {
  const HWND control = control_;
  if (control != nullptr)
    ::SetWindowPos(control, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32PicturePlatform::InvalidateControl() {
  const HWND control = control_;
  if (control != nullptr) ::InvalidateRect(control, nullptr, FALSE);
}

}  // namespace qvx::win32
