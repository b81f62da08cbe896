#include "batch_runner.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace zantrel::cli {

void RunBatch(const BatchPlan& plan, const BatchCallbacks& callbacks) {
  if (plan.Runs < 1) return;
  std::mutex mutex;
  std::condition_variable changed;
  std::map<int, RunOutcome> waiting;  // finished, not yet delivered
  int finished = 0;
  std::exception_ptr failure;
  std::atomic<int> next{0};

  const auto work = [&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      const int run = next.fetch_add(1);
      if (run >= plan.Runs) return;
      try {
        const RunOutcome outcome =
            RunSeeded(plan.Settings, plan.FirstSeed + static_cast<std::uint64_t>(run), nullptr);
        const std::lock_guard lock(mutex);
        waiting.emplace(run, outcome);
        ++finished;
      } catch (...) {
        const std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
      }
      changed.notify_one();
    }
  };

  // Declared after everything the workers use: on the way out, even by an exception, the
  // jthreads are asked to stop and joined before that state goes away.
  std::vector<std::jthread> workers;
  const int threads = std::clamp(plan.Jobs, 1, plan.Runs);
  workers.reserve(threads);
  for (int t = 0; t < threads; ++t) workers.emplace_back(work);

  std::vector<std::pair<int, RunOutcome>> ready;
  int delivered = 0;
  while (delivered < plan.Runs) {
    int finishedNow = 0;
    {
      std::unique_lock lock(mutex);
      changed.wait_for(lock, callbacks.TickInterval,
                       [&] { return failure || waiting.contains(delivered); });
      if (failure) std::rethrow_exception(failure);
      // The map is ordered by run: take the unbroken sequence that starts at `delivered`.
      auto it = waiting.begin();
      while (it != waiting.end() && it->first == delivered + static_cast<int>(ready.size())) {
        ready.push_back(*it);
        it = waiting.erase(it);
      }
      finishedNow = finished;
    }
    // Outside the lock, so that slow output never holds up the workers.
    for (const auto& [run, outcome] : ready) {
      callbacks.Deliver(run, outcome);
      ++delivered;
    }
    ready.clear();
    if (callbacks.Tick) callbacks.Tick(finishedNow);
  }
}

}  // namespace zantrel::cli
