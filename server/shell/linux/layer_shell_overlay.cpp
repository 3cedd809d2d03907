#include "shell/linux/layer_shell_overlay.h"

#include <QSocketNotifier>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include <wayland-client.h>

#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"

namespace qvx {
namespace {

constexpr uint32_t kCompositorVersion = 4;  // damage_buffer
constexpr uint32_t kOutputVersion = 2;      // scale and done
constexpr uint32_t kLayerShellVersion = 4;
constexpr uint32_t kXdgOutputManagerVersion = 2;

// One wl_shm buffer of its own memory; the compositor reads it until it releases it.
class ShmBuffer {
 public:
  static std::unique_ptr<ShmBuffer> Make(wl_shm* shm, int32_t width, int32_t height) {
    const int32_t stride = width * 4;
    const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
    const int fd = memfd_create("qvx-overlay", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      close(fd);
      return nullptr;
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
      close(fd);
      return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);  // the pool holds the compositor's own copy
    return std::unique_ptr<ShmBuffer>(new ShmBuffer(buffer, data, size, width, height));
  }
  ~ShmBuffer() {
    wl_buffer_destroy(buffer_);
    munmap(data_, size_);
  }
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  bool Fits(int32_t width, int32_t height) const { return !busy_ && width == width_ && height == height_; }
  // The picture's rows (premultiplied ARGB32, which is ARGB8888 in the memory of this machine).
  wl_buffer* Fill(const QImage& picture) {
    auto* to = static_cast<unsigned char*>(data_);
    const auto row = static_cast<size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y) std::memcpy(to + static_cast<size_t>(y) * row, picture.constScanLine(y), row);
    busy_ = true;
    return buffer_;
  }

 private:
  ShmBuffer(wl_buffer* buffer, void* data, size_t size, int32_t width, int32_t height)
      : buffer_(buffer), data_(data), size_(size), width_(width), height_(height) {
    static const wl_buffer_listener kListener = [] {
      wl_buffer_listener l{};
      l.release = [](void* self, wl_buffer*) { static_cast<ShmBuffer*>(self)->busy_ = false; };
      return l;
    }();
    wl_buffer_add_listener(buffer_, &kListener, this);
  }

  wl_buffer* buffer_;
  void* data_;
  size_t size_;
  int32_t width_;
  int32_t height_;
  bool busy_ = false;
};

// An output as its wl_output events describe it: the corner on the desktop, the current mode in
// device pixels. wlroots puts every output's corner at (0, 0) in wl_output's geometry: the desktop's
// corner comes from xdg_output where the compositor has it.
struct Output {
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  uint32_t name = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t scale = 1;

  bool Holds(int32_t px, int32_t py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

class WaylandOverlay final : public LayerShellOverlay {
 public:
  explicit WaylandOverlay(const char* nameSpace) : nameSpace_(nameSpace) {}
  ~WaylandOverlay() override {
    notifier_.reset();
    DestroySurface();
    buffers_.clear();
    for (const std::unique_ptr<Output>& o : outputs_) {
      if (o->xdgOutput != nullptr) zxdg_output_v1_destroy(o->xdgOutput);
      wl_output_destroy(o->output);
    }
    if (xdgOutputs_ != nullptr) zxdg_output_manager_v1_destroy(xdgOutputs_);
    if (shell_ != nullptr) zwlr_layer_shell_v1_destroy(shell_);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) wl_display_disconnect(display_);
  }
  WaylandOverlay(const WaylandOverlay&) = delete;
  WaylandOverlay& operator=(const WaylandOverlay&) = delete;

  bool Connect(std::string& why) {
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) {
      why = "no Wayland compositor answers";
      return false;
    }
    registry_ = wl_display_get_registry(display_);
    static const wl_registry_listener kListener = [] {
      wl_registry_listener l{};
      l.global = [](void* self, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
        static_cast<WaylandOverlay*>(self)->Global(name, interface, version);
      };
      l.global_remove = [](void* self, wl_registry*, uint32_t name) {
        static_cast<WaylandOverlay*>(self)->GlobalRemoved(name);
      };
      return l;
    }();
    wl_registry_add_listener(registry_, &kListener, this);
    // The globals, then the outputs' descriptions (the manager of xdg outputs may come after them).
    if (wl_display_roundtrip(display_) < 0) {
      why = "the compositor's connection failed";
      return false;
    }
    for (const std::unique_ptr<Output>& o : outputs_) DescribeOnDesktop(*o);
    if (wl_display_roundtrip(display_) < 0) {
      why = "the compositor's connection failed";
      return false;
    }
    if (compositor_ == nullptr || shm_ == nullptr || shell_ == nullptr) {
      why = shell_ == nullptr ? "the compositor offers no zwlr_layer_shell_v1" : "the compositor lacks wl_compositor or wl_shm";
      return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
      if (wl_display_dispatch(display_) >= 0) return;
      std::fprintf(stderr, "qvx_server: layer shell: the compositor's connection failed: nothing more shows\n");
      notifier_->setEnabled(false);
    });
    return true;
  }

  void Show(const QImage& picture, int32_t x, int32_t y) override {
    if (picture.isNull()) return;
    picture_ = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    x_ = x;
    y_ = y;
    Output* on = OutputAt(x, y);
    if (surface_ != nullptr && on != on_) DestroySurface();
    if (surface_ == nullptr) {
      CreateSurface(on);
    } else {
      Place();
      if (configured_) Commit();
    }
    wl_display_flush(display_);
  }

  void Hide() override {
    picture_ = QImage();
    DestroySurface();
    wl_display_flush(display_);
  }

 private:
  void Global(uint32_t name, const char* interface, uint32_t version) {
    const std::string_view which = interface;
    if (which == wl_compositor_interface.name) {
      compositor_ = static_cast<wl_compositor*>(
          wl_registry_bind(registry_, name, &wl_compositor_interface, std::min(version, kCompositorVersion)));
    } else if (which == wl_shm_interface.name) {
      shm_ = static_cast<wl_shm*>(wl_registry_bind(registry_, name, &wl_shm_interface, 1));
    } else if (which == zwlr_layer_shell_v1_interface.name) {
      shell_ = static_cast<zwlr_layer_shell_v1*>(
          wl_registry_bind(registry_, name, &zwlr_layer_shell_v1_interface, std::min(version, kLayerShellVersion)));
    } else if (which == zxdg_output_manager_v1_interface.name) {
      xdgOutputs_ = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
          registry_, name, &zxdg_output_manager_v1_interface, std::min(version, kXdgOutputManagerVersion)));
    } else if (which == wl_output_interface.name) {
      auto output = std::make_unique<Output>();
      output->name = name;
      output->output = static_cast<wl_output*>(
          wl_registry_bind(registry_, name, &wl_output_interface, std::min(version, kOutputVersion)));
      static const wl_output_listener kListener = [] {
        wl_output_listener l{};
        l.geometry = [](void* o, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*,
                        int32_t) {
          auto& described = *static_cast<Output*>(o);
          if (described.xdgOutput != nullptr) return;
          described.x = x;
          described.y = y;
        };
        l.mode = [](void* o, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
          if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
          static_cast<Output*>(o)->width = width;
          static_cast<Output*>(o)->height = height;
        };
        l.done = [](void*, wl_output*) {};
        l.scale = [](void* o, wl_output*, int32_t factor) { static_cast<Output*>(o)->scale = std::max(factor, 1); };
        return l;
      }();
      wl_output_add_listener(output->output, &kListener, output.get());
      DescribeOnDesktop(*output);
      outputs_.push_back(std::move(output));
    }
  }

  // The output's corner on the desktop from its xdg_output, once there is a manager to ask.
  void DescribeOnDesktop(Output& output) {
    if (xdgOutputs_ == nullptr || output.xdgOutput != nullptr) return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs_, output.output);
    static const zxdg_output_v1_listener kListener = [] {
      zxdg_output_v1_listener l{};
      l.logical_position = [](void* o, zxdg_output_v1*, int32_t x, int32_t y) {
        static_cast<Output*>(o)->x = x;
        static_cast<Output*>(o)->y = y;
      };
      l.logical_size = [](void*, zxdg_output_v1*, int32_t, int32_t) {};
      l.done = [](void*, zxdg_output_v1*) {};
      l.name = [](void*, zxdg_output_v1*, const char*) {};
      l.description = [](void*, zxdg_output_v1*, const char*) {};
      return l;
    }();
    zxdg_output_v1_add_listener(output.xdgOutput, &kListener, &output);
  }

  void GlobalRemoved(uint32_t name) {
    const auto gone = std::find_if(outputs_.begin(), outputs_.end(),
                                   [name](const std::unique_ptr<Output>& o) { return o->name == name; });
    if (gone == outputs_.end()) return;
    if (on_ == gone->get()) DestroySurface();
    if ((*gone)->xdgOutput != nullptr) zxdg_output_v1_destroy((*gone)->xdgOutput);
    wl_output_destroy((*gone)->output);
    outputs_.erase(gone);
  }

  // The output that holds the point; else the first, or none (the compositor's choice).
  Output* OutputAt(int32_t x, int32_t y) const {
    for (const std::unique_ptr<Output>& o : outputs_) {
      if (o->Holds(x, y)) return o.get();
    }
    return outputs_.empty() ? nullptr : outputs_.front().get();
  }

  int32_t Scale() const {
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(compositor_)) < kCompositorVersion) return 1;
    return on_ != nullptr ? on_->scale : 1;
  }

  void CreateSurface(Output* on) {
    on_ = on;
    configured_ = false;
    surface_ = wl_compositor_create_surface(compositor_);
    // An empty region: every click goes through to the window below.
    wl_region* none = wl_compositor_create_region(compositor_);
    wl_surface_set_input_region(surface_, none);
    wl_region_destroy(none);
    layer_ = zwlr_layer_shell_v1_get_layer_surface(shell_, surface_, on != nullptr ? on->output : nullptr,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, nameSpace_);
    static const zwlr_layer_surface_v1_listener kListener = [] {
      zwlr_layer_surface_v1_listener l{};
      l.configure = [](void* self, zwlr_layer_surface_v1*, uint32_t serial, uint32_t, uint32_t) {
        static_cast<WaylandOverlay*>(self)->Configured(serial);
      };
      l.closed = [](void* self, zwlr_layer_surface_v1*) { static_cast<WaylandOverlay*>(self)->DestroySurface(); };
      return l;
    }();
    zwlr_layer_surface_v1_add_listener(layer_, &kListener, this);
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // -1: measured from the output's corner, not moved aside for a panel's reserved edge.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    Place();
    wl_surface_commit(surface_);  // no buffer yet: the compositor answers with a configure
  }

  // Size and margins are in the output's logical units: device pixels divided by its scale.
  void Place() {
    const int32_t scale = Scale();
    const int32_t ox = on_ != nullptr ? on_->x : 0;
    const int32_t oy = on_ != nullptr ? on_->y : 0;
    zwlr_layer_surface_v1_set_size(layer_, static_cast<uint32_t>((picture_.width() + scale - 1) / scale),
                                   static_cast<uint32_t>((picture_.height() + scale - 1) / scale));
    zwlr_layer_surface_v1_set_margin(layer_, (y_ - oy) / scale, 0, 0, (x_ - ox) / scale);
  }

  void Configured(uint32_t serial) {
    if (layer_ == nullptr) return;
    zwlr_layer_surface_v1_ack_configure(layer_, serial);
    configured_ = true;
    if (!picture_.isNull()) Commit();
    wl_display_flush(display_);
  }

  void Commit() {
    ShmBuffer* buffer = FreeBuffer(picture_.width(), picture_.height());
    if (buffer == nullptr) return;
    // An older compositor has neither a buffer scale nor damage in buffer pixels.
    const bool current = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= kCompositorVersion;
    if (current) wl_surface_set_buffer_scale(surface_, Scale());
    wl_surface_attach(surface_, buffer->Fill(picture_), 0, 0);
    if (current) {
      wl_surface_damage_buffer(surface_, 0, 0, picture_.width(), picture_.height());
    } else {
      wl_surface_damage(surface_, 0, 0, picture_.width(), picture_.height());
    }
    wl_surface_commit(surface_);
  }

  // One the compositor is done with, of the size; a new one while all are in use.
  ShmBuffer* FreeBuffer(int32_t width, int32_t height) {
    for (const std::unique_ptr<ShmBuffer>& b : buffers_) {
      if (b->Fits(width, height)) return b.get();
    }
    std::unique_ptr<ShmBuffer> made = ShmBuffer::Make(shm_, width, height);
    if (!made) return nullptr;
    buffers_.push_back(std::move(made));
    return buffers_.back().get();
  }

  void DestroySurface() {
    if (layer_ != nullptr) zwlr_layer_surface_v1_destroy(layer_);
    if (surface_ != nullptr) wl_surface_destroy(surface_);
    layer_ = nullptr;
    surface_ = nullptr;
    on_ = nullptr;
    configured_ = false;
  }

  const char* nameSpace_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  zwlr_layer_shell_v1* shell_ = nullptr;
  zxdg_output_manager_v1* xdgOutputs_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  std::unique_ptr<QSocketNotifier> notifier_;

  wl_surface* surface_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  Output* on_ = nullptr;
  bool configured_ = false;  // the first configure acknowledged: a buffer may be attached
  QImage picture_;           // what shows; null while hidden
  int32_t x_ = 0;
  int32_t y_ = 0;
  std::vector<std::unique_ptr<ShmBuffer>> buffers_;
};

}  // namespace

std::unique_ptr<LayerShellOverlay> LayerShellOverlay::Open(const char* nameSpace, std::string& why) {
  auto overlay = std::make_unique<WaylandOverlay>(nameSpace);
  if (!overlay->Connect(why)) return nullptr;
  return overlay;
}

}  // namespace qvx
