#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zantrel::studies {

// What went wrong on one process before a study started, to be reported once for all of them;
// or, with exit code 0 and no message, that it has nothing to do (it printed its help).
struct SetupFailure {
  int ExitCode = 1;
  std::string Message;
};

// The processes that share a study: the ranks of an MPI job when an MPI launcher (mpirun,
// mpiexec, srun) started this process, or this process alone. Only a build with MPI joins a
// job; a build without it that finds itself started as one of several ranks refuses, since every
// rank would run the whole study into the same files.
class Cluster {
 public:
  // Joins the launcher's job, if any (MPI_Init); leaves it again in the destructor. One per
  // process, made before the command line is read. Throws StudyError for a build without MPI
  // started as several ranks.
  Cluster(int& argc, char**& argv);
  ~Cluster();
  Cluster(const Cluster&) = delete;
  Cluster& operator=(const Cluster&) = delete;

  // This process alone, as the tests of the single-process paths use it.
  static const Cluster& Alone();

  int Rank() const { return rank_; }
  int Size() const { return size_; }
  // Several ranks share the work.
  bool Shared() const { return size_ > 1; }
  bool Leader() const { return rank_ == 0; }
  // "rank 2 (node17)", for messages.
  std::string Describe(int rank) const;

  // The worker threads per rank when --jobs is not given. Alone: every core the system reports.
  // In a job: the CPUs this rank may run on (as mpirun or srun bound it) divided among the
  // ranks of its node whose CPUs overlap them, so that ranks sharing a node never run more
  // threads than it has cores; at least 1.
  int DefaultJobs() const { return defaultJobs_; }

  // Every rank calls this at the same point with what went wrong on it, if anything, and a text
  // that names what it is about to do (the study as it read it); all of them get the failure to
  // report: rank 0's own, or the first other rank's with the rank named in its message, or a
  // rank whose text is not rank 0's. Only rank 0 prints it; so all ranks stop together, with one
  // message.
  // Ranks whose texts differ get a failure with `mismatchExitCode`.
  std::optional<SetupFailure> Agree(const std::optional<SetupFailure>& mine,
                                    const std::string& fingerprint = "",
                                    int mismatchExitCode = 1) const;

  // Rank 0's values, given to every rank.
  void Share(std::vector<std::uint64_t>& values) const;

  // A rank is lost (see RankSilent): the job cannot end normally, as MPI_Finalize would wait for
  // the lost rank forever, so the destructor leaves it out. The caller then ends the process
  // without MPI, which makes the launcher end every other rank.
  void Abandon() const { abandoned_ = true; }
  bool Abandoned() const { return abandoned_; }

 private:
  Cluster();

  int rank_ = 0;
  int size_ = 1;
  bool joined_ = false;
  int defaultJobs_ = 1;
  std::vector<std::string> hosts_;  // of every rank
  mutable bool abandoned_ = false;
};

}  // namespace zantrel::studies
