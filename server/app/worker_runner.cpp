#include "app/worker_runner.h"

#include <chrono>

namespace qvx {

ThreadWorkerRunner::~ThreadWorkerRunner() {
  // The core joins before it goes; a worker still running here would outlive the state it uses.
  if (thread_.joinable()) thread_.join();
}

void ThreadWorkerRunner::Start(PenWorker& worker) {
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(mutex_);
    ended_ = false;
  }
  thread_ = std::thread([this, &worker] {
    if (raisePriority_ != nullptr) raisePriority_();
    worker.Run();
    std::lock_guard lock(mutex_);
    ended_ = true;
    endedSignal_.notify_all();
  });
}

bool ThreadWorkerRunner::WaitEnded(uint32_t boundMs) {
  std::unique_lock lock(mutex_);
  return endedSignal_.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return ended_; });
}

void ThreadWorkerRunner::Join(uint32_t boundMs, const Joined& joined) {
  bool ended = true;
  if (thread_.joinable()) {
    ended = WaitEnded(boundMs);
    // Past its last shared write the thread only returns, so this join is immediate.
    if (ended) thread_.join();
  }
  if (joined) joined(ended);
}

}  // namespace qvx
