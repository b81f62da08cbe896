#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include "model_settings.hpp"
#include "run_observer.hpp"

namespace zantrel::cli {

// "round 3 of 50, iteration 120 of 300, 1520 iterations/s, at most 9m 40s left": how far a run
// has got, its rate, and the time to its round limit (a stop rule may end it sooner).
std::string RunProgressText(const ModelSettings& settings, int round, int iteration,
                            double elapsedSeconds);

// A run stopped by Ctrl-C at an iteration's end: the rounds before `Round` were finished.
struct RunInterrupted {
  int Round;
  int Iteration;
};

// Watches a run: on a terminal, once it has taken two seconds, a line redrawn in place with
// RunProgressText, and wiped at the end; nothing elsewhere. When `interrupt` becomes nonzero it
// ends the run at the next iteration's end by throwing RunInterrupted, so that what the run has
// written stays whole.
class RunProgress : public RunObserver {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration Delay = std::chrono::seconds(2);
  static constexpr Clock::duration Interval = std::chrono::milliseconds(200);

  RunProgress(const ModelSettings& settings, std::FILE* out, bool terminal,
              const volatile std::sig_atomic_t* interrupt);
  ~RunProgress() override;
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;

  void IterationSettled(const Population& population, const RunState& state) override;
  void RunEnded(const Population& population, const RunState& state) override;

 private:
  void Wipe();

  const ModelSettings& settings_;
  std::FILE* out_;
  bool terminal_;
  const volatile std::sig_atomic_t* interrupt_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastReport_ = start_;
  std::size_t lineWidth_ = 0;  // of the line on the terminal, 0 when none
};

}  // namespace zantrel::cli
