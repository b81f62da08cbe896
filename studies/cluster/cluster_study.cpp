#include "cluster_study.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "job_pool.hpp"
#include "outcome_codec.hpp"

#ifdef ZANTREL_STUDIES_MPI
#include <mpi.h>
#endif

namespace zantrel::studies {

#ifndef ZANTREL_STUDIES_MPI

void RunStudyOnCluster(const Cluster&, const StudyPlan&, const JobSequence&, int,
                       const StudyCallbacks&, const ClusterTuning&) {
  throw std::logic_error("this zantrel-cli was built without MPI");
}

#else

namespace {

// The messages of a study. Rank 0 only ever answers; every other rank asks for work as its
// threads run short of it, and sends its outcomes in batches.
enum Tag : int {
  // rank 0 -> rank: a piece of the sequence, [first position, count]; a count of 0 means that
  // all of it has been handed out.
  WorkTag = 101,
  // rank -> rank 0: [asks for work, rows, nanoseconds of running], then each row as its
  // position and outcome.
  ResultsTag,
  // rank -> rank 0: [position or -1], then the reason, of a run that failed.
  FailedTag,
  // rank 0 -> rank: the study is over, or stopped; answered by ByeTag, the last message a rank
  // sends.
  EndTag,
  ByeTag,
  // rank -> rank 0: nothing; the rank is alive.
  HeartbeatTag,
};

using Clock = std::chrono::steady_clock;

// Waits between looks at the messages when nothing happens: short after activity, growing to
// MaxIdle, so that an idle main thread costs its rank's workers almost no time. MPI's blocking
// calls would instead keep a core busy polling.
class Backoff {
 public:
  void Active() { wait_ = std::chrono::microseconds(20); }
  std::chrono::microseconds Next() {
    const auto wait = wait_;
    wait_ = std::min(wait_ * 2, MaxIdle);
    return wait;
  }

 private:
  static constexpr std::chrono::microseconds MaxIdle{10000};
  std::chrono::microseconds wait_{20};
};

// Sends that are under way, with the bytes they send, until they complete.
class Outbox {
 public:
  void Send(std::string bytes, int to, int tag) {
    sends_.push_back({MPI_REQUEST_NULL, std::move(bytes)});
    Pending& pending = sends_.back();
    MPI_Isend(pending.Bytes.data(), static_cast<int>(pending.Bytes.size()), MPI_BYTE, to, tag,
              MPI_COMM_WORLD, &pending.Request);
  }
  // Drops the sends that have completed.
  void Progress() {
    for (auto it = sends_.begin(); it != sends_.end();) {
      int done = 0;
      MPI_Test(&it->Request, &done, MPI_STATUS_IGNORE);
      it = done ? sends_.erase(it) : std::next(it);
    }
  }
  bool Empty() const { return sends_.empty(); }
  // Sends to a lost rank never complete; their bytes stay where MPI may still read them until
  // the process ends.
  void Abandon() {
    static std::list<Pending> abandoned;
    abandoned.splice(abandoned.end(), sends_);
  }

 private:
  struct Pending {
    MPI_Request Request;
    std::string Bytes;
  };
  std::list<Pending> sends_;
};

struct Message {
  int From = 0;
  int Tag = 0;
  std::string Bytes;
};

// The next message from `from` (MPI_ANY_SOURCE for any), if one has arrived.
std::optional<Message> Receive(int from) {
  int arrived = 0;
  MPI_Status status;
  MPI_Iprobe(from, MPI_ANY_TAG, MPI_COMM_WORLD, &arrived, &status);
  if (!arrived) return std::nullopt;
  int size = 0;
  MPI_Get_count(&status, MPI_BYTE, &size);
  Message message{status.MPI_SOURCE, status.MPI_TAG,
                  std::string(static_cast<std::size_t>(size), '\0')};
  MPI_Recv(message.Bytes.data(), size, MPI_BYTE, status.MPI_SOURCE, status.MPI_TAG, MPI_COMM_WORLD,
           MPI_STATUS_IGNORE);
  return message;
}

std::string Whole(std::initializer_list<std::uint64_t> values) {
  std::string bytes;
  for (const std::uint64_t value : values) AppendWhole(bytes, value);
  return bytes;
}

RunOutcome RunAt(const StudyPlan& plan, const JobSequence& jobs, const StudyCallbacks& callbacks,
                 std::int64_t position) {
  const std::int64_t job = jobs.Job(position);
  return callbacks.Run ? callbacks.Run(job) : RunJob(plan, job);
}

// Rank 0: hands out the sequence, runs its share, puts the outcomes in order and delivers them.
class Leader {
 public:
  Leader(const Cluster& cluster, const StudyPlan& plan, const JobSequence& jobs,
         const StudyCallbacks& callbacks, const ClusterTuning& tuning, std::vector<int> threads)
      : cluster_(cluster),
        plan_(plan),
        jobs_(jobs),
        callbacks_(callbacks),
        tuning_(tuning),
        threads_(std::move(threads)),
        heard_(threads_.size(), Clock::now()),
        lost_(threads_.size(), false),
        pool_(threads_[0],
              [&](std::int64_t position) { return RunAt(plan, jobs, callbacks, position); }) {
    for (const int count : threads_) totalThreads_ += count;
  }

  void Run() {
    std::exception_ptr failure;
    try {
      Distribute();
    } catch (...) {
      failure = std::current_exception();
    }
    End(failure != nullptr);
    if (std::find(lost_.begin(), lost_.end(), true) != lost_.end()) cluster_.Abandon();
    if (failure) std::rethrow_exception(failure);
  }

 private:
  void Distribute() {
    Backoff backoff;
    auto lastTick = Clock::now();
    std::vector<JobPool::Finished> finished;
    while (delivered_ < jobs_.Count) {
      bool active = false;
      // A bounded number of messages per turn, so that rank 0's own threads and the writing
      // keep up when many ranks report at once.
      // A failure is thrown once the outcomes before it are written, so that they are kept.
      std::exception_ptr failure;
      bool drained = false;
      for (int k = 0; k < 64 && !failure; ++k) {
        std::optional<Message> message = Receive(MPI_ANY_SOURCE);
        if (!message) {
          drained = true;
          break;
        }
        active = true;
        try {
          Handle(*message);
        } catch (const JobFailure&) {
          failure = std::current_exception();
        }
      }
      // Only once every message that arrived is read, so that a rank is not judged silent while
      // rank 0 itself was busy writing.
      if (drained) {
        if (const std::optional<int> silent = Silent()) {
          lost_[static_cast<std::size_t>(*silent)] = true;
          failure = std::make_exception_ptr(RankSilent(
              Where(*silent) + " has sent nothing for " + Duration(tuning_.RankTimeout) +
              ": it is stopped, hung or cut off, so the study stops (--rank-timeout SECONDS "
              "sets how long rank 0 waits)"));
        }
      }
      if (threads_[0] > 0 && pool_.Unstarted() < threads_[0] && handed_ < jobs_.Count) {
        const auto [first, count] = TakeChunk(threads_[0]);
        pool_.Add(first, count);
      }
      std::optional<JobPool::Failure> failed;
      pool_.Take(finished, failed);
      if (failed && !failure) {
        failure = std::make_exception_ptr(
            JobFailure(plan_, jobs_.Job(failed->Position), failed->Reason, Where(0)));
      }
      for (JobPool::Finished& done : finished) {
        runSeconds_ += done.Seconds;
        ++runsTimed_;
        waiting_.emplace(done.Position, std::move(done.Outcome));
      }
      active = active || !finished.empty();
      finished.clear();

      // A bounded number too, so that requests for work are answered while a long unbroken
      // stretch of outcomes is written.
      for (int k = 0;
           (k < 1024 || failure) && !waiting_.empty() && waiting_.begin()->first == delivered_;
           ++k) {
        callbacks_.Deliver(jobs_.Job(delivered_), waiting_.begin()->second);
        waiting_.erase(waiting_.begin());
        ++delivered_;
        active = true;
      }
      if (failure) std::rethrow_exception(failure);
      outbox_.Progress();
      const auto now = Clock::now();
      if (callbacks_.Tick && (active || now - lastTick >= callbacks_.TickInterval)) {
        callbacks_.Tick(delivered_ + static_cast<std::int64_t>(waiting_.size()));
        lastTick = now;
      }
      if (active) {
        backoff.Active();
      } else {
        pool_.Wait(backoff.Next());
      }
    }
  }

  std::string Where(int rank) const {
    return cluster_.Describe(rank) + " of " + std::to_string(cluster_.Size());
  }

  static std::string Duration(std::chrono::milliseconds span) {
    const auto milliseconds = span.count();
    if (milliseconds % 1000 == 0) return std::to_string(milliseconds / 1000) + " s";
    return std::to_string(milliseconds) + " ms";
  }

  // The first rank still in the study that rank 0 has not heard from for RankTimeout.
  std::optional<int> Silent() const {
    const auto now = Clock::now();
    for (std::size_t rank = 1; rank < heard_.size(); ++rank) {
      if (!lost_[rank] && now - heard_[rank] > tuning_.RankTimeout) return static_cast<int>(rank);
    }
    return std::nullopt;
  }

  void Handle(const Message& message) {
    heard_[static_cast<std::size_t>(message.From)] = Clock::now();
    std::string_view bytes = message.Bytes;
    switch (message.Tag) {
      case HeartbeatTag:
        return;
      case ResultsTag: {
        const bool wantsWork = TakeWhole(bytes) != 0;
        const std::uint64_t rows = TakeWhole(bytes);
        runSeconds_ += static_cast<double>(TakeWhole(bytes)) * 1e-9;
        runsTimed_ += rows;
        for (std::uint64_t r = 0; r < rows; ++r) {
          const auto position = static_cast<std::int64_t>(TakeWhole(bytes));
          if (position < delivered_ || position >= handed_ || waiting_.contains(position)) {
            throw std::runtime_error(Where(message.From) + " sent the outcome of position " +
                                     std::to_string(position) + ", which it was not given");
          }
          waiting_.emplace(position, TakeOutcome(bytes));
        }
        if (!bytes.empty()) throw std::runtime_error("an outcome message is longer than its rows");
        if (wantsWork) {
          const auto [first, count] = TakeChunk(threads_[static_cast<std::size_t>(message.From)]);
          outbox_.Send(
              Whole({static_cast<std::uint64_t>(first), static_cast<std::uint64_t>(count)}),
              message.From, WorkTag);
        }
        return;
      }
      case FailedTag: {
        const auto position = static_cast<std::int64_t>(TakeWhole(bytes));
        const std::string reason(bytes);
        if (position < 0) throw std::runtime_error(Where(message.From) + " failed: " + reason);
        throw JobFailure(plan_, jobs_.Job(position), reason, Where(message.From));
      }
      default:
        throw std::runtime_error(Where(message.From) + " sent an unexpected message (tag " +
                                 std::to_string(message.Tag) + ")");
    }
  }

  // The next piece of the sequence for a rank of `threads` threads: at least one position per
  // thread, more when runs are short, so that a piece takes about ChunkSeconds per thread, but
  // never more than a share of what is left, so that all ranks finish together.
  std::pair<std::int64_t, std::int64_t> TakeChunk(int threads) {
    const std::int64_t remaining = jobs_.Count - handed_;
    std::int64_t size = threads;
    if (runsTimed_ > 0 && runSeconds_ > 0) {
      const double perRun = runSeconds_ / static_cast<double>(runsTimed_);
      size = std::max<std::int64_t>(
          threads, std::llround(std::min(1e9, threads * tuning_.ChunkSeconds / perRun)));
    }
    const std::int64_t share = remaining * threads / (2 * std::max(1, totalThreads_));
    size = std::min({size, std::max<std::int64_t>(threads, share), remaining});
    const std::int64_t first = handed_;
    handed_ += size;
    return {first, size};
  }

  // Tells every other rank that the study is over and waits for each to say goodbye, taking
  // whatever they still send; so no message is left in flight when MPI ends. A lost rank, or one
  // that falls silent now, is not waited for: the job is ended without it.
  void End(bool stopped) {
    pool_.Stop();
    std::vector<bool> gone = lost_;  // said goodbye or lost
    for (int rank = 1; rank < cluster_.Size(); ++rank) {
      if (!gone[static_cast<std::size_t>(rank)]) {
        outbox_.Send(Whole({stopped ? 1u : 0u}), rank, EndTag);
      }
    }
    Backoff backoff;
    for (;;) {
      const bool anyLost = std::find(lost_.begin(), lost_.end(), true) != lost_.end();
      if (std::find(gone.begin() + 1, gone.end(), false) == gone.end() &&
          (outbox_.Empty() || anyLost)) {
        break;
      }
      outbox_.Progress();
      if (std::optional<Message> message = Receive(MPI_ANY_SOURCE)) {
        heard_[static_cast<std::size_t>(message->From)] = Clock::now();
        if (message->Tag == ByeTag) gone[static_cast<std::size_t>(message->From)] = true;
        backoff.Active();
      } else if (const std::optional<int> silent = Silent()) {
        lost_[static_cast<std::size_t>(*silent)] = true;
        gone[static_cast<std::size_t>(*silent)] = true;
      } else {
        std::this_thread::sleep_for(backoff.Next());
      }
    }
    if (std::find(lost_.begin(), lost_.end(), true) != lost_.end()) outbox_.Abandon();
  }

  const Cluster& cluster_;
  const StudyPlan& plan_;
  const JobSequence& jobs_;
  const StudyCallbacks& callbacks_;
  const ClusterTuning& tuning_;
  std::vector<int> threads_;  // of every rank
  int totalThreads_ = 0;
  std::int64_t handed_ = 0;
  std::int64_t delivered_ = 0;
  std::map<std::int64_t, RunOutcome> waiting_;  // finished, not yet delivered; by position
  double runSeconds_ = 0;
  std::uint64_t runsTimed_ = 0;
  std::vector<Clock::time_point> heard_;  // the last message from each rank
  std::vector<bool> lost_;                // ranks silent for RankTimeout
  Outbox outbox_;
  JobPool pool_;  // last: its threads stop before the state above goes
};

// Any other rank: asks for work, runs it, sends the outcomes, until rank 0 ends the study.
void Follow(const StudyPlan& plan, const JobSequence& jobs, int threads,
            const StudyCallbacks& callbacks, const ClusterTuning& tuning) {
  Outbox outbox;
  JobPool pool(threads,
               [&](std::int64_t position) { return RunAt(plan, jobs, callbacks, position); });
  bool asked = false;     // a request for work is unanswered
  bool allGiven = false;  // rank 0 has nothing more to hand out
  // Work is asked for while half the last piece is still to run, so that the threads go on while
  // the request is answered, even when rank 0 is busy writing.
  std::int64_t lowWater = threads;
  bool failed = false;
  std::string rows;
  std::uint64_t rowCount = 0;
  double seconds = 0;
  auto oldest = Clock::now();
  Backoff backoff;
  std::vector<JobPool::Finished> finished;

  auto lastSent = Clock::now();
  const auto send = [&](bool askForWork) {
    std::string bytes = Whole(
        {askForWork ? 1u : 0u, rowCount, static_cast<std::uint64_t>(std::llround(seconds * 1e9))});
    bytes += rows;
    outbox.Send(std::move(bytes), 0, ResultsTag);
    rows.clear();
    rowCount = 0;
    seconds = 0;
    asked = asked || askForWork;
    lastSent = Clock::now();
  };

  for (;;) {
    bool active = false;
    bool ended = false;
    while (std::optional<Message> message = Receive(0)) {
      active = true;
      std::string_view bytes = message->Bytes;
      if (message->Tag == EndTag) {
        ended = true;
        break;
      }
      if (message->Tag == WorkTag) {
        const auto first = static_cast<std::int64_t>(TakeWhole(bytes));
        const auto count = static_cast<std::int64_t>(TakeWhole(bytes));
        asked = false;
        if (count == 0) allGiven = true;
        pool.Add(first, count);
        lowWater = std::max<std::int64_t>(threads, count / 2);
      }
    }
    if (ended) break;

    std::optional<JobPool::Failure> failure;
    pool.Take(finished, failure);
    if (failure && !failed) {
      // Reported once, after the outcomes finished before it; rank 0 then ends the study.
      for (JobPool::Finished& done : finished) {
        AppendWhole(rows, static_cast<std::uint64_t>(done.Position));
        AppendOutcome(rows, done.Outcome);
        seconds += done.Seconds;
        ++rowCount;
      }
      finished.clear();
      if (rowCount > 0) send(false);
      failed = true;
      outbox.Send(Whole({static_cast<std::uint64_t>(failure->Position)}) + failure->Reason, 0,
                  FailedTag);
    }
    if (rowCount == 0 && !finished.empty()) oldest = Clock::now();
    for (JobPool::Finished& done : finished) {
      AppendWhole(rows, static_cast<std::uint64_t>(done.Position));
      AppendOutcome(rows, done.Outcome);
      seconds += done.Seconds;
      ++rowCount;
    }
    active = active || !finished.empty();
    finished.clear();

    if (!failed) {
      const bool needWork = !allGiven && !asked && pool.Unstarted() < lowWater;
      const bool due =
          rowCount > 0 && (rowCount >= static_cast<std::uint64_t>(tuning.BatchRows) ||
                           Clock::now() - oldest >= tuning.FlushInterval || !pool.Busy());
      if (needWork || due) send(needWork);
    }
    if (Clock::now() - lastSent >= tuning.HeartbeatInterval) {
      outbox.Send(std::string(), 0, HeartbeatTag);
      lastSent = Clock::now();
    }
    outbox.Progress();
    if (active) {
      backoff.Active();
    } else {
      pool.Wait(backoff.Next());
    }
  }

  pool.Stop();
  outbox.Send(std::string(), 0, ByeTag);
  Backoff waiting;
  while (!outbox.Empty()) {
    outbox.Progress();
    std::this_thread::sleep_for(waiting.Next());
  }
}

}  // namespace

void RunStudyOnCluster(const Cluster& cluster, const StudyPlan& plan, const JobSequence& jobs,
                       int threads, const StudyCallbacks& callbacks, const ClusterTuning& tuning) {
  // Rank 0 learns how many threads each rank runs, to size their pieces of work.
  int mine = threads;
  if (cluster.Leader() && tuning.LeaderThreads >= 0) mine = tuning.LeaderThreads;
  std::vector<int> all(cluster.Leader() ? static_cast<std::size_t>(cluster.Size()) : 0);
  MPI_Gather(&mine, 1, MPI_INT, all.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
  if (cluster.Leader()) {
    Leader(cluster, plan, jobs, callbacks, tuning, std::move(all)).Run();
  } else {
    Follow(plan, jobs, threads, callbacks, tuning);
  }
}

#endif

}  // namespace zantrel::studies
