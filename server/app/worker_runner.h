// The worker's life behind a small port: the server core starts the pen worker, stops it through
// RunState, and joins it before the state it uses goes away or the device is reopened. The thread
// runner here is the real one; the replay steps the worker on its virtual clock instead.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/pen_worker.h"

namespace qvx {

class WorkerRunner {
 public:
  // Called on the UI thread once the join is over: true when the worker has ended (or none ran).
  using Joined = std::function<void(bool ended)>;

  virtual ~WorkerRunner() = default;
  // Runs PenWorker::Run (start, loop, the release of a held button, RunState 0) at the platform's
  // highest thread priority. Only while no worker runs: a connection joins the ended one first.
  virtual void Start(PenWorker& worker) = 0;
  // Waits at most `boundMs` for a worker that was told to stop, or that is leaving by itself, to end,
  // then calls `joined`. The thread runner waits here and calls it before returning; a stepping
  // runner whose worker is in the middle of a step calls it once it has stepped the worker to its end.
  virtual void Join(uint32_t boundMs, const Joined& joined) = 0;
};

class ThreadWorkerRunner final : public WorkerRunner {
 public:
  // `raisePriority` runs first on the worker's thread (the platform's RaiseCurrentThreadPriority).
  explicit ThreadWorkerRunner(void (*raisePriority)()) : raisePriority_(raisePriority) {}
  ~ThreadWorkerRunner() override;
  ThreadWorkerRunner(const ThreadWorkerRunner&) = delete;
  ThreadWorkerRunner& operator=(const ThreadWorkerRunner&) = delete;

  void Start(PenWorker& worker) override;
  void Join(uint32_t boundMs, const Joined& joined) override;

 private:
  bool WaitEnded(uint32_t boundMs);

  void (*raisePriority_)();
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable endedSignal_;
  bool ended_ = true;
};

}  // namespace qvx
