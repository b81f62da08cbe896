#include "worker_team.hpp"

#include <algorithm>

namespace zantrel {

WorkerTeam::WorkerTeam(int threads) : size_(std::max(threads, 1)) {
  threads_.reserve(static_cast<std::size_t>(size_ - 1));
  for (int k = 1; k < size_; ++k) threads_.emplace_back([this, k] { Work(k); });
}

WorkerTeam::~WorkerTeam() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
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
    running_ = size_ - 1;
    ++generation_;
  }
  start_.notify_all();
  part(0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return running_ == 0; });
  part_ = nullptr;
}

void WorkerTeam::Work(int k) {
  std::uint64_t seen = 0;
  for (;;) {
    const std::function<void(int)>* part = nullptr;
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      part = part_;
    }
    (*part)(k);
    {
      const std::lock_guard lock(mutex_);
      --running_;
    }
    done_.notify_one();
  }
}

}  // namespace zantrel
