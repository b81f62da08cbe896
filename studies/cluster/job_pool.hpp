#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run_outcome.hpp"

namespace zantrel::studies {

// A rank's worker threads in a study shared by several ranks: its main thread adds ranges of
// positions as the work arrives and takes the outcomes as they finish, in any order; the threads
// only run. Unlike RunStudy it puts nothing in order: that is rank 0's task.
class JobPool {
 public:
  struct Finished {
    std::int64_t Position = 0;
    RunOutcome Outcome;
    double Seconds = 0;  // the run's own time, to size later chunks of work
  };
  struct Failure {
    std::int64_t Position = 0;
    std::string Reason;
  };

  // `run` runs the job at a position, on any of the `threads` threads (0 for none).
  JobPool(int threads, std::function<RunOutcome(std::int64_t position)> run);
  // Stops taking positions and waits for the runs under way.
  ~JobPool();
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  void Add(std::int64_t first, std::int64_t count);
  std::int64_t Unstarted() const;
  // Positions waiting or running.
  bool Busy() const;
  // Moves the finished outcomes into `into`; the first failure, once, into `failure`. After a
  // failure the threads start no further runs.
  void Take(std::vector<Finished>& into, std::optional<Failure>& failure);
  // Returns when a run finishes or after `timeout`, whichever is first.
  void Wait(std::chrono::microseconds timeout);
  // No further runs are started; the runs under way finish.
  void Stop();

 private:
  void Work(const std::stop_token& stop);

  std::function<RunOutcome(std::int64_t)> run_;
  mutable std::mutex mutex_;
  std::condition_variable_any added_;
  std::condition_variable finished_;
  std::deque<std::pair<std::int64_t, std::int64_t>> ranges_;  // first position, count
  std::int64_t unstarted_ = 0;
  int running_ = 0;
  bool stopped_ = false;
  std::vector<Finished> done_;
  std::optional<Failure> failure_;
  bool failureTaken_ = false;
  std::vector<std::jthread> threads_;  // last: joined before the state above goes
};

}  // namespace zantrel::studies
