#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "run_command.hpp"

namespace zantrel::cli {

// N runs of one scenario; run i uses the seed FirstSeed + i.
struct BatchPlan {
  ModelSettings Settings;
  std::uint64_t FirstSeed = 0;
  int Runs = 1;
  int Jobs = 1;  // worker threads; never more than Runs are started
};

struct BatchCallbacks {
  // Each run's outcome, in run order, on the calling thread.
  std::function<void(int run, const RunOutcome& outcome)> Deliver;
  // How many runs have finished in any order; on the calling thread, after each delivery and at
  // least every TickInterval while waiting.
  std::function<void(int finished)> Tick;
  std::chrono::milliseconds TickInterval{200};
};

// Runs the plan on Plan.Jobs threads that take the next run as they become free. Outcomes are
// handed over strictly in run order, whichever thread ran them, so what the caller sees does not
// depend on the number of threads. An exception from a run or from a callback stops the workers
// after the runs they are on and is rethrown here; runs already delivered stay delivered.
void RunBatch(const BatchPlan& plan, const BatchCallbacks& callbacks);

}  // namespace zantrel::cli
