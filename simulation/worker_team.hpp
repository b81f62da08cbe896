#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zantrel {

// Threads that share the steps of one run: each step is split into parts, one a thread, and the
// step returns when every part is done. Made once per run; a team of one runs every part on the
// calling thread and starts no thread at all. A run splits a few steps of every iteration, each a
// fraction of a millisecond, so the threads wait for the next step by spinning a little before
// they sleep: a thread woken from sleep can take longer to start than the step itself.
class WorkerTeam {
 public:
  explicit WorkerTeam(int threads);
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  int Size() const { return size_; }

  // Calls part(k) for k = 0..Size()-1, part 0 on the calling thread, and waits for all of them.
  // The parts must not throw.
  void Split(const std::function<void(int)>& part);

  // Part k of Size() of the items first..last-1: consecutive ranges in ascending order.
  std::pair<int, int> Range(int k, int first, int last) const {
    const auto span = static_cast<std::int64_t>(last - first);
    return {first + static_cast<int>(span * k / size_),
            first + static_cast<int>(span * (k + 1) / size_)};
  }

 private:
  void Work(int k);

  int size_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  const std::function<void(int)>* part_ = nullptr;
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<int> running_{0};
  bool stopping_ = false;  // under mutex_, with generation_ moved on
};

}  // namespace zantrel
