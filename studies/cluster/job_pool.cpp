/*
 * Runs positions on worker threads that share one queue of ranges, with a single mutex guarding
 * all the state. Add queues a range and wakes the workers; each takes one position at a time, runs
 * it unlocked, then files the outcome and signals the thread sleeping in Wait, which collects with
 * Take. Stopping is final: positions not yet started stay counted in unstarted_.
 */
#include "job_pool.hpp"

#include <exception>

#include "thread_start.hpp"

namespace zantrel::studies {

JobPool::JobPool(int threads, std::function<RunOutcome(std::int64_t position)> run)
    : run_(std::move(run)) {
  StartThreads(threads_, threads, [this](std::stop_token stop) { Work(stop); });
}

JobPool::~JobPool() {
  Stop();
}

void JobPool::Add(std::int64_t first, std::int64_t count) {
  // An empty range must not be queued: Work lowers the count before testing it for zero, so a 0
  // would become -1 and positions outside the range would run.
  if (count < 1) return;
  {
    const std::lock_guard lock(mutex_);
    ranges_.emplace_back(first, count);
    unstarted_ += count;
  }
  added_.notify_all();
}

std::int64_t JobPool::Unstarted() const {
  const std::lock_guard lock(mutex_);
  return unstarted_;
}

bool JobPool::Busy() const {
  const std::lock_guard lock(mutex_);
  return unstarted_ > 0 || running_ > 0;
}

void JobPool::Take(std::vector<Finished>& into, std::optional<Failure>& failure) {
  const std::lock_guard lock(mutex_);
  for (Finished& finished : done_) into.push_back(std::move(finished));
  done_.clear();
  if (failure_ && !failureTaken_) {
    failure = failure_;
    failureTaken_ = true;
  }
}

void JobPool::Wait(std::chrono::microseconds timeout) {
  std::unique_lock lock(mutex_);
  finished_.wait_for(lock, timeout, [&] { return !done_.empty() || failure_.has_value(); });
}

void JobPool::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  added_.notify_all();
}

void JobPool::Work(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    added_.wait(lock, stop, [&] { return stopped_ || unstarted_ > 0; });
    if (stopped_ || stop.stop_requested()) return;
    // These are references into the queue, so the position is copied before pop_front destroys
    // them. From (10, 3) a worker takes 10 and leaves (11, 2).
    auto& [first, count] = ranges_.front();
    const std::int64_t position = first;
    ++first;
    if (--count == 0) ranges_.pop_front();
    --unstarted_;
    ++running_;
    lock.unlock();

    std::optional<Finished> finished;
    std::optional<Failure> failure;
    const auto start = std::chrono::steady_clock::now();
    try {
      finished = Finished{position, run_(position), 0};
      finished->Seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } catch (const std::exception& error) {
      failure = Failure{position, error.what()};
    } catch (...) {
      failure = Failure{position, "unknown error"};
    }

    // One lock covers both running_ and done_, so once Busy turns false every outcome is ready for
    // Take.
    lock.lock();
    --running_;
    if (finished) done_.push_back(std::move(*finished));
    if (failure && !failure_) {
      failure_ = std::move(failure);
      stopped_ = true;
    }
    finished_.notify_all();
  }
}

}  // namespace zantrel::studies
