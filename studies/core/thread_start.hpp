#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

#include "extended_precision.hpp"

namespace zantrel::studies {

// A study's worker thread that the system would not start: how many were asked for, how many
// had started and why, so that a front end can name the limit met (the threads a user may have,
// the address space their stacks take) and the number of jobs to give instead.
class ThreadStartError : public std::runtime_error {
 public:
  ThreadStartError(int asked, int started, const std::system_error& error)
      : std::runtime_error("cannot start worker thread " + std::to_string(started + 1) + " of " +
                           std::to_string(asked) + ": " + error.code().message()),
        asked_(asked),
        started_(started) {}
  int Asked() const { return asked_; }
  int Started() const { return started_; }

 private:
  int asked_;
  int started_;
};

// Starts `count` threads of `work`, called with the thread's stop token, into `threads`, each
// with the model's extended precision; throws ThreadStartError when one cannot be started (those
// started stay in `threads`, to be stopped and joined by their owner).
template <class Threads, class Work>
void StartThreads(Threads& threads, int count, const Work& work) {
  threads.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (int t = 0; t < count; ++t) {
    try {
      threads.emplace_back([work](auto stop) {
        KeepExtendedPrecision();
        work(stop);
      });
    } catch (const std::system_error& error) {
      throw ThreadStartError(count, t, error);
    }
  }
}

}  // namespace zantrel::studies
