#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace zantrel::studies {

// Asks a running study to stop: checked between runs, so the runs under way finish and every run
// finished in order is still delivered. Request() only stores to a lock-free atomic, so a signal
// handler (or a Python KeyboardInterrupt) may call it.
class CancelToken {
 public:
  void Request() noexcept { requested_.store(true, std::memory_order_relaxed); }
  bool Requested() const noexcept { return requested_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> requested_{false};
  static_assert(std::atomic<bool>::is_always_lock_free);
};

// A study stopped by its CancelToken; the runs delivered until then stay delivered.
class StudyCancelled : public std::runtime_error {
 public:
  explicit StudyCancelled(std::int64_t delivered)
      : std::runtime_error("the study was cancelled after " + std::to_string(delivered) + " runs"),
        Delivered(delivered) {}
  std::int64_t Delivered;
};

}  // namespace zantrel::studies
