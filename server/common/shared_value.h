// A value that the user-interface thread and the pen worker both touch. Plain fields would be a data
// race; a relaxed atomic keeps the same values and timing while staying defined behaviour.
#pragma once

#include <atomic>

namespace qvx {

template <typename T>
class Shared {
 public:
  constexpr Shared() noexcept : value_{} {}
  constexpr Shared(T v) noexcept : value_{v} {}  // NOLINT(google-explicit-constructor)
  Shared(const Shared& other) noexcept : value_{other.Load()} {}
  Shared& operator=(const Shared& other) noexcept {
    Store(other.Load());
    return *this;
  }
  Shared& operator=(T v) noexcept {
    Store(v);
    return *this;
  }
  operator T() const noexcept { return Load(); }  // NOLINT(google-explicit-constructor)

  T Load() const noexcept { return value_.load(std::memory_order_relaxed); }
  void Store(T v) noexcept { value_.store(v, std::memory_order_relaxed); }

 private:
  std::atomic<T> value_;
  static_assert(std::atomic<T>::is_always_lock_free, "shared values must be lock-free");
};

}  // namespace qvx
