// The thin thread around PenWorker::Run. Starting a new worker first joins the one before it, which
// has already left its loop (RunState was 0 for the connection to start a new one).
#pragma once

#include <thread>

#include "engine/pen_worker.h"
#include "platform/thread_priority.h"

namespace qvx {

class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread() { Join(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  void Start(PenWorker& worker) {
    Join();
    thread_ = std::thread([&worker] {
      RaiseCurrentThreadPriority();
      worker.Run();
    });
  }
  // Returns once the worker has ended; its loop checks RunState at least every read time-out.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace qvx
