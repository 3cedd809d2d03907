#include "platform/linux/reload_signal.h"

#include <signal.h>

#include <atomic>

namespace qvx {
namespace {

// A lock-free atomic is safe to store from a signal handler.
std::atomic<bool> reloadRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnReloadSignal(int) { reloadRequested.store(true, std::memory_order_relaxed); }

}  // namespace

bool InstallReloadSignalHandler() {
  struct sigaction action {};
  action.sa_handler = OnReloadSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a reload request must not make blocking calls fail with EINTR
  return ::sigaction(SIGHUP, &action, nullptr) == 0;
}

bool TakeReloadRequest() { return reloadRequested.exchange(false, std::memory_order_relaxed); }

}  // namespace qvx
