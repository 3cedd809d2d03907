// The replay's worker runner: the worker runs in the one thread of the replay, a step at a time,
// driven by the replay's loop. A join asked for while a step is under way (a UI event runs while the
// worker waits in a read or a sleep) completes once the loop has stepped the worker to its end.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "app/worker_runner.h"

namespace qvx::replay {

class SteppingRunner final : public WorkerRunner {
 public:
  using UiWork = std::function<void(const std::function<void()>&)>;

  // A join completed by the loop runs its callback through `onUiThread`, as the UI thread's work
  // (a connection attempt that follows it keeps the UI thread busy while it sleeps).
  explicit SteppingRunner(UiWork onUiThread = {}) : onUiThread_(std::move(onUiThread)) {}

  void Start(PenWorker& worker) override {
    worker_ = &worker;
    running_ = true;
    started_ = false;
  }

  void Join(uint32_t, const Joined& joined) override {
    if (running_ && !inStep_) {
      while (running_) Step();
    }
    if (!running_) {
      if (joined) joined(true);
      return;
    }
    if (joined) pending_.push_back(joined);
  }

  bool running() const { return running_; }

  // One pass of the worker's thread function: its start, one iteration, or its end.
  void Step() {
    inStep_ = true;
    const bool goOn = started_ ? worker_->RunIteration() : (started_ = true, worker_->Start());
    if (!goOn) {
      worker_->Finish();
      running_ = false;
    }
    inStep_ = false;
    if (!running_) {
      std::vector<Joined> joined;
      joined.swap(pending_);
      for (const Joined& j : joined) {
        if (onUiThread_) {
          onUiThread_([&j] { j(true); });
        } else {
          j(true);
        }
      }
    }
  }

 private:
  PenWorker* worker_ = nullptr;
  bool running_ = false;
  bool started_ = false;
  bool inStep_ = false;
  std::vector<Joined> pending_;
  UiWork onUiThread_;
};

}  // namespace qvx::replay
