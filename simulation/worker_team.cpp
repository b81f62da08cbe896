#include "worker_team.hpp"

#include <algorithm>

#include "extended_precision.hpp"

namespace zantrel {

namespace {

// How often a waiting thread looks before it sleeps: a few microseconds, as long as a step's
// parts take to end one after the other; more would take cores from other programs.
constexpr int SpinChecks = 4000;

}  // namespace

WorkerTeam::WorkerTeam(int threads) : size_(std::max(threads, 1)) {
  threads_.reserve(static_cast<std::size_t>(size_ - 1));
  for (int k = 1; k < size_; ++k) {
    threads_.emplace_back([this, k] {
      KeepExtendedPrecision();
      Work(k);
    });
  }
}

WorkerTeam::~WorkerTeam() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    generation_.fetch_add(1, std::memory_order_release);
  }
  start_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerTeam::Split(const std::function<void(int)>& part) {
  if (size_ == 1) {
    part(0);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    part_ = &part;
    running_.store(size_ - 1, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
  }
  start_.notify_all();
  part(0);
  for (int k = 0; k < SpinChecks; ++k) {
    if (running_.load(std::memory_order_acquire) == 0) return;
  }
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return running_.load(std::memory_order_acquire) == 0; });
}

void WorkerTeam::Work(int k) {
  std::uint64_t seen = 0;
  for (;;) {
    bool moved = false;
    for (int check = 0; check < SpinChecks && !moved; ++check) {
      moved = generation_.load(std::memory_order_acquire) != seen;
    }
    const std::function<void(int)>* part = nullptr;
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != seen; });
      if (stopping_) return;
      seen = generation_.load(std::memory_order_acquire);
      part = part_;
    }
    (*part)(k);
    if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // Under the lock, so that the caller is either before its test or already waiting.
      const std::lock_guard lock(mutex_);
      done_.notify_one();
    }
  }
}

}  // namespace zantrel
