#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cluster_plugin.hpp"

namespace zantrel::cli {

using studies::SetupFailure;

// The processes that share a study: the ranks of the MPI job that a launcher (mpirun, mpiexec,
// srun) started this process in, joined through the cluster plugin, or this process alone, for
// which MPI is not loaded at all. A studies::Cluster as the command line uses it.
class ClusterSession {
 public:
  // Joins the launcher's job when there is one, as studies::Cluster does; made before the command
  // line is read, since MPI may take its own arguments out of argv. Throws studies::StudyError as
  // the Cluster does, and std::runtime_error when there is a job but no cluster plugin.
  ClusterSession(int& argc, char**& argv);
  // Leaves the job; after a lost rank, ends the process with exit code 1 (see
  // studies::Cluster::Abandon).
  ~ClusterSession();
  ClusterSession(const ClusterSession&) = delete;
  ClusterSession& operator=(const ClusterSession&) = delete;

  // This process alone.
  static const ClusterSession& Alone();

  int Size() const { return cluster_ != nullptr ? cluster_->Size() : 1; }
  bool Shared() const { return Size() > 1; }
  bool Leader() const { return cluster_ == nullptr || cluster_->Leader(); }
  // The worker threads per rank when --jobs is not given (see studies::Cluster::DefaultJobs).
  int DefaultJobs() const;

  // studies::Cluster::Agree and Share; alone, `mine` and nothing.
  std::optional<SetupFailure> Agree(const std::optional<SetupFailure>& mine,
                                    const std::string& fingerprint = "",
                                    int mismatchExitCode = 1) const;
  void Share(std::vector<std::uint64_t>& values) const;
  // studies::RunStudyOnCluster across the ranks, giving up on a rank silent for `rankTimeout`;
  // alone, studies::RunStudy on this process.
  void RunStudy(const studies::StudyPlan& plan, const studies::JobSequence& jobs, int threads,
                const studies::StudyCallbacks& callbacks,
                std::chrono::milliseconds rankTimeout = studies::DefaultRankTimeout) const;

 private:
  ClusterSession() = default;

  const ZantrelClusterPlugin* plugin_ = nullptr;
  studies::Cluster* cluster_ = nullptr;  // null: alone
};

}  // namespace zantrel::cli
