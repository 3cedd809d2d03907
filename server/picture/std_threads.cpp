#include "picture/std_threads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace qvx::picture {
namespace {

class StdStopEvent final : public StopEvent {
 public:
  bool Wait(uint32_t ms) override {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return set_; });
  }
  void Set() override {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    changed_.notify_all();
  }
  void Reset() override {
    std::lock_guard lock(mutex_);
    set_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

class StdAnimationThread final : public AnimationThread {
 public:
  explicit StdAnimationThread(std::function<void()> body) : body_(std::move(body)) {}
  // Joins: by contract the thread has ended, so this does not block.
  ~StdAnimationThread() override {
    if (thread_.joinable()) thread_.join();
  }

  // Separate from construction so that a failed start is reported, not thrown.
  bool Start() {
    try {
      thread_ = std::thread([this] {
        body_();
        {
          std::lock_guard lock(mutex_);
          ended_ = true;
        }
        endedChanged_.notify_all();
      });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  bool WaitForEnd(uint32_t ms) override {
    std::unique_lock lock(mutex_);
    return endedChanged_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ended_; });
  }

 private:
  std::function<void()> body_;
  std::mutex mutex_;
  std::condition_variable endedChanged_;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<StopEvent> StdThreadPlatform::MakeStopEvent() { return std::make_unique<StdStopEvent>(); }

std::unique_ptr<AnimationThread> StdThreadPlatform::StartThread(std::function<void()> body) {
  auto thread = std::make_unique<StdAnimationThread>(std::move(body));
  if (!thread->Start()) return nullptr;
  return thread;
}

}  // namespace qvx::picture
