#include "batch_runner.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>
#include <version>

#include "study_error.hpp"
#include "thread_start.hpp"

namespace zantrel::studies {

StudyOrder ParseStudyOrder(std::string_view text, std::string_view what) {
  if (text == "by-point") return StudyOrder::ByPoint;
  if (text == "interleaved") return StudyOrder::Interleaved;
  throw StudyError(std::string(what) + " \"" + std::string(text) +
                   "\": use by-point (each point's runs together) or interleaved (run 0 of every "
                   "point, then run 1, ...)");
}

RunOutcome RunJob(const StudyPlan& plan, std::int64_t job) {
  if (plan.SampledRounds) {
    return SampleRoundSeeded(plan.Points.At(plan.PointOf(job)), plan.SeedOf(job));
  }
  return RunSeeded(plan.Points.At(plan.PointOf(job)), plan.SeedOf(job), nullptr, plan.Trajectories,
                   plan.Extras);
}

JobFailure::JobFailure(const StudyPlan& plan, std::int64_t job, const std::string& reason,
                       const std::string& where)
    : std::runtime_error("run " + std::to_string(plan.RunOf(job)) +
                         (plan.Points.Count() > 1 ? " of point " + std::to_string(plan.PointOf(job))
                                                  : std::string()) +
                         " (seed " + std::to_string(plan.SeedOf(job)) + ") failed" +
                         (where.empty() ? std::string() : " on " + where) + ": " + reason),
      Job(job) {}

#if !defined(__cpp_lib_jthread)
// A standard library without std::jthread (the page's, in WebAssembly, whose Web Workers take the
// part of threads) runs the jobs on the calling thread, one after another, in their order.
void RunStudy(const StudyPlan& plan, const JobSequence& jobs, int,
              const StudyCallbacks& callbacks) {
  for (std::int64_t k = 0; k < jobs.Count; ++k) {
    if (callbacks.Cancel && callbacks.Cancel->Requested()) throw StudyCancelled(k);
    const std::int64_t job = jobs.Job(k);
    RunOutcome outcome;
    try {
      outcome = callbacks.Run ? callbacks.Run(job) : RunJob(plan, job);
    } catch (const std::exception& error) {
      throw JobFailure(plan, job, error.what());
    }
    callbacks.Deliver(job, outcome);
    if (callbacks.Tick) callbacks.Tick(k + 1);
  }
}
#else
void RunStudy(const StudyPlan& plan, const JobSequence& jobs, int threads,
              const StudyCallbacks& callbacks) {
  if (jobs.Count < 1) return;
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::int64_t, RunOutcome> waiting;  // finished, not yet delivered; by position
  std::int64_t finished = 0;
  std::exception_ptr failure;
  std::atomic<std::int64_t> next{0};
  // The workers run at most so many positions ahead of the last delivered, so that when delivery
  // is the slower (rows to a slow disk, a huge sweep's summaries) finished runs do not pile up in
  // memory without end; enough that no worker waits while the delivery keeps up.
  const std::int64_t ahead = 16384 + 256 * static_cast<std::int64_t>(std::max(threads, 1));
  std::int64_t deliveredSoFar = 0;  // under `mutex`
  std::condition_variable_any room;

  const auto cancelled = [&] { return callbacks.Cancel && callbacks.Cancel->Requested(); };
  const auto work = [&](std::stop_token stop) {
    while (!stop.stop_requested() && !cancelled()) {
      const std::int64_t k = next.fetch_add(1);
      if (k >= jobs.Count) return;
      {
        std::unique_lock lock(mutex);
        // Stopped or cancelled while waiting: position k is not run.
        if (!room.wait(lock, stop, [&] { return k < deliveredSoFar + ahead || cancelled(); }) ||
            cancelled()) {
          return;
        }
      }
      const std::int64_t job = jobs.Job(k);
      try {
        RunOutcome outcome = callbacks.Run ? callbacks.Run(job) : RunJob(plan, job);
        const std::lock_guard lock(mutex);
        waiting.emplace(k, std::move(outcome));
        ++finished;
      } catch (const std::exception& error) {
        const std::lock_guard lock(mutex);
        if (!failure) failure = std::make_exception_ptr(JobFailure(plan, job, error.what()));
      } catch (...) {
        const std::lock_guard lock(mutex);
        if (!failure) failure = std::make_exception_ptr(JobFailure(plan, job, "unknown error"));
      }
      changed.notify_one();
    }
  };

  // Declared after everything the workers use: on the way out, even by an exception, the
  // jthreads are asked to stop and joined before that state goes away.
  std::vector<std::jthread> workers;
  const auto count = static_cast<int>(std::clamp<std::int64_t>(threads, 1, jobs.Count));
  StartThreads(workers, count, work);

  std::vector<std::pair<std::int64_t, RunOutcome> > ready;
  std::int64_t delivered = 0;
  while (delivered < jobs.Count) {
    std::int64_t finishedNow = 0;
    std::exception_ptr failed;
    const bool stopping = cancelled();
    if (stopping) {
      // The runs under way finish first, so that every run before them can be delivered.
      for (std::jthread& worker : workers) worker.request_stop();
      for (std::jthread& worker : workers) worker.join();
    }
    {
      std::unique_lock lock(mutex);
      changed.wait_for(lock, callbacks.TickInterval,
                       [&] { return failure || waiting.contains(delivered); });
      failed = failure;
      // The map is ordered by position: take the unbroken sequence that starts at `delivered`.
      auto it = waiting.begin();
      while (it != waiting.end() &&
             it->first == delivered + static_cast<std::int64_t>(ready.size())) {
        ready.emplace_back(it->first, std::move(it->second));
        it = waiting.erase(it);
      }
      finishedNow = finished;
    }
    // Outside the lock, so that slow output never holds up the workers.
    for (const auto& [k, outcome] : ready) {
      callbacks.Deliver(jobs.Job(k), outcome);
      ++delivered;
    }
    // Waiting workers are woken once there is room for a good many runs, not for each one.
    if (delivered - deliveredSoFar >= ahead / 4 || delivered == jobs.Count) {
      {
        const std::lock_guard lock(mutex);
        deliveredSoFar = delivered;
      }
      room.notify_all();
    }
    ready.clear();
    // The runs finished before a failed one are delivered first, so that they are kept.
    if (failed) std::rethrow_exception(failed);
    if (stopping && delivered < jobs.Count) throw StudyCancelled(delivered);
    if (callbacks.Tick) callbacks.Tick(finishedNow);
  }
}
#endif

}  // namespace zantrel::studies
