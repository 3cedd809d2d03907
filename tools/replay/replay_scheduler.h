// The replay's user-interface thread on the virtual clock: dialog timers and the script's UI
// statements run at their virtual times while the worker is blocked in a read or a sleep. While the
// UI thread is itself busy (the start-up sequence, a connection attempt), what falls due waits and
// runs as soon as it is free. Board events due at the same time come first.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "board_model.h"
#include "virtual_clock.h"

namespace qvx::replay {

class ReplayScheduler final : public sim::ClockListener {
 public:
  using Action = std::function<void()>;

  explicit ReplayScheduler(sim::BoardModel& board) : board_(board) {}

  // Events at the same time run in the order they were scheduled.
  uint64_t Schedule(int64_t time, Action action) {
    const uint64_t id = nextId_++;
    events_.emplace(Key{time, id}, std::move(action));
    return id;
  }
  void Cancel(uint64_t id) {
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (it->first.id == id) {
        events_.erase(it);
        return;
      }
    }
  }
  bool Empty() const { return events_.empty(); }
  int64_t NextTime() const { return events_.empty() ? sim::BoardModel::kNever : events_.begin()->first.time; }

  // The UI thread is busy for the length of `work`.
  template <typename F>
  void RunBusy(F&& work) {
    ++busy_;
    std::forward<F>(work)();
    --busy_;
  }

  void Advancing(sim::VirtualClock& clock, int64_t target) override {
    if (busy_ > 0) return;
    while (!events_.empty() && events_.begin()->first.time <= target) {
      auto first = events_.begin();
      const int64_t time = first->first.time;
      Action action = std::move(first->second);
      events_.erase(first);
      clock.StepTo(time);
      board_.AdvanceTo(clock.elapsed());
      RunBusy(action);
    }
  }

 private:
  struct Key {
    int64_t time;
    uint64_t id;
    bool operator<(const Key& o) const { return time != o.time ? time < o.time : id < o.id; }
  };

  sim::BoardModel& board_;
  std::map<Key, Action> events_;
  uint64_t nextId_ = 0;
  int busy_ = 0;
};

}  // namespace qvx::replay
