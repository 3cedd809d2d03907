// Fakes of the picture control's platform for the unit tests: a decoder that knows the fixture
// frames by their bytes and gives each its solid colour, a pixel surface that fails the test when it
// is handed a rectangle outside itself, and stop events on a virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/picture_port.h"
#include "picture/std_threads.h"
#include "virtual_clock.h"

namespace qvx::picture::test {

using Bytes8 = std::vector<uint8_t>;

// What the platform was asked to do, in order, each line stamped with the virtual time.
class OpLog {
 public:
  explicit OpLog(sim::VirtualClock* clock = nullptr) : clock_(clock) {}
  void Add(const std::string& op) {
    std::lock_guard lock(mutex_);
    lines_.push_back(clock_ ? std::to_string(clock_->elapsed()) + " " + op : op);
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }

 private:
  sim::VirtualClock* clock_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

inline std::string Hex(Colour c) {
  char text[16];
  std::snprintf(text, sizeof(text), "%06X", c);
  return text;
}
inline std::string Place(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

class FakePicture final : public Picture {
 public:
  FakePicture(Colour colour, PixelSize size, int& live) : colour_(colour), size_(size), live_(live) { ++live_; }
  ~FakePicture() override { --live_; }
  PixelSize Size() const override { return size_; }
  Colour colour() const { return colour_; }

 private:
  Colour colour_;
  PixelSize size_;
  int& live_;
};

class FakeSurface final : public Surface {
 public:
  FakeSurface(int32_t width, int32_t height, OpLog& log)
      : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height)), log_(log) {}

  void Fill(const Rect& area, Colour colour) override {
    if (!Inside(area, "fill")) return;
    log_.Add("fill " + Place(area) + " " + Hex(colour));
    Paint(area, colour);
  }
  bool Render(const Picture& picture, const Rect& place, const Rect& clip) override {
    if (!Inside(clip, "render clip")) return false;
    const auto& fake = dynamic_cast<const FakePicture&>(picture);
    log_.Add("render " + Hex(fake.colour()) + " " + Place(place));
    Paint(clip, fake.colour());
    return true;
  }
  std::unique_ptr<SavedArea> Save(const Rect& area) override {
    if (!Inside(area, "save")) return nullptr;
    log_.Add("save " + Place(area));
    auto saved = std::make_unique<Saved>();
    for (int32_t y = area.top; y < area.top + area.height; ++y)
      for (int32_t x = area.left; x < area.left + area.width; ++x) saved->pixels.push_back(At(x, y));
    return saved;
  }
  void Restore(const SavedArea& saved, const Rect& area) override {
    if (!Inside(area, "restore")) return;
    log_.Add("restore " + Place(area));
    const auto& pixels = dynamic_cast<const Saved&>(saved).pixels;
    ASSERT_EQ(pixels.size(), static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
    size_t i = 0;
    for (int32_t y = area.top; y < area.top + area.height; ++y)
      for (int32_t x = area.left; x < area.left + area.width; ++x) Ref(x, y) = pixels[i++];
  }

  Colour At(int32_t x, int32_t y) const { return pixels_.at(Index(x, y)); }

 private:
  struct Saved final : SavedArea {
    std::vector<Colour> pixels;
  };
  bool Inside(const Rect& r, const char* what) const {
    const bool inside = !r.Empty() && r.left >= 0 && r.top >= 0 && int64_t{r.left} + r.width <= width_ &&
                        int64_t{r.top} + r.height <= height_;
    EXPECT_TRUE(inside) << what << " outside the surface: " << Place(r);
    return inside;
  }
  void Paint(const Rect& r, Colour c) {
    for (int32_t y = r.top; y < r.top + r.height; ++y)
      for (int32_t x = r.left; x < r.left + r.width; ++x) Ref(x, y) = c;
  }
  size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x); }
  Colour& Ref(int32_t x, int32_t y) { return pixels_.at(Index(x, y)); }

  int32_t width_;
  int32_t height_;
  std::vector<Colour> pixels_;
  OpLog& log_;
};

inline constexpr Colour kButtonFace = 0xC8D0D4;
inline constexpr Colour kMenuColour = 0xF0F0F0;

class FakePicturePlatform final : public PicturePlatform {
 public:
  explicit FakePicturePlatform(OpLog& log) : log_(log) {}

  // The decoder accepts exactly these byte strings.
  void Know(const Bytes8& data, Colour colour, PixelSize size = {}) { known_[Key(data)] = {colour, size}; }

  std::optional<std::vector<uint8_t>> ReadResource(const ResourceName& name, const std::string& type) override {
    const auto it = resources_.find({std::to_string(name.id()), type});
    if (it == resources_.end()) return std::nullopt;
    return it->second;
  }
  std::unique_ptr<Picture> Decode(std::span<const uint8_t> data) override {
    decoded.emplace_back(data.begin(), data.end());
    const auto it = known_.find(Key(data));
    if (it == known_.end()) return nullptr;
    return std::make_unique<FakePicture>(it->second.first, it->second.second, livePictures);
  }
  std::unique_ptr<Surface> MakeSurface(int32_t width, int32_t height) override {
    if (int64_t{width} * height > maxSurfacePixels) return nullptr;
    auto made = std::make_unique<FakeSurface>(width, height, log_);
    surface = made.get();
    return made;
  }
  Colour SystemColourOf(SystemColour which) override {
    switch (which) {
      case SystemColour::kButtonFace:
        return kButtonFace;
      case SystemColour::kMenu:
        return kMenuColour;
    }
    return 0;
  }
  void ResizeControl(int32_t width, int32_t height) override { log_.Add("resize " + std::to_string(width) + "x" + std::to_string(height)); }
  void InvalidateControl() override { log_.Add("invalidate"); }

  std::map<std::pair<std::string, std::string>, Bytes8> resources_;
  std::vector<Bytes8> decoded;
  int livePictures = 0;
  int64_t maxSurfacePixels = int64_t{1} << 20;
  FakeSurface* surface = nullptr;  // the last one made

 private:
  // Keyed by the bytes as a string: GCC 12 at -O3 misreads the ordering of byte vectors as a read
  // of more than any object can hold.
  static std::string Key(std::span<const uint8_t> data) { return std::string(data.begin(), data.end()); }

  OpLog& log_;
  std::map<std::string, std::pair<Colour, PixelSize>> known_;
};

// Each wait passes at once after moving the virtual clock on by its time; `onWait` sees the
// picture as it is shown during the wait.
class ClockStopEvent final : public StopEvent {
 public:
  explicit ClockStopEvent(sim::VirtualClock& clock) : clock_(clock) {}
  bool Wait(uint32_t ms) override {
    if (onWait) onWait(ms);
    if (!set_) clock_.Sleep(ms);
    return set_;
  }
  void Set() override { set_ = true; }
  void Reset() override { set_ = false; }

  std::function<void(uint32_t)> onWait;

 private:
  sim::VirtualClock& clock_;
  bool set_ = false;
};

// A stop event that holds the real animation thread in each wait until the test lets it pass (or
// the control sets it), so a test steps the thread frame by frame. The test's own waits for the
// thread are bounded, so a thread that never arrives fails the test instead of hanging it.
class LockstepStopEvent final : public StopEvent {
 public:
  bool Wait(uint32_t ms) override {
    std::unique_lock lock(mutex_);
    waits_.push_back(ms);
    inWait_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return set_ || passes_ > 0; });
    if (!set_) --passes_;
    inWait_ = false;
    return set_;
  }
  void Set() override {
    std::lock_guard lock(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  void Reset() override {
    std::lock_guard lock(mutex_);
    set_ = false;
  }

  // True once the thread sits in its `n`-th wait (counted from the event's start).
  bool AwaitWait(size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waits_.size() >= n && inWait_; });
  }
  void Pass() {
    std::lock_guard lock(mutex_);
    ++passes_;
    changed_.notify_all();
  }
  std::vector<uint32_t> Waits() {
    std::lock_guard lock(mutex_);
    return waits_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint32_t> waits_;
  bool inWait_ = false;
  bool set_ = false;
  int passes_ = 0;
};

// Real threads, lockstep stop events.
class LockstepThreads final : public ThreadPlatform {
 public:
  std::unique_ptr<StopEvent> MakeStopEvent() override {
    auto made = std::make_unique<LockstepStopEvent>();
    event = made.get();
    return made;
  }
  std::unique_ptr<AnimationThread> StartThread(std::function<void()> body) override {
    ++started;
    return real_.StartThread(std::move(body));
  }

  LockstepStopEvent* event = nullptr;
  int started = 0;

 private:
  StdThreadPlatform real_;
};

}  // namespace qvx::picture::test
