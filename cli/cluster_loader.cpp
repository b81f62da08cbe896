#include "cluster_loader.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "launched_size.hpp"
#include "study_command.hpp"
#ifdef ZANTREL_CLUSTER_PLUGIN
#include "plugin_library.hpp"
#endif

namespace zantrel::cli {

namespace {

// Calls a plugin entry, rethrowing here what it threw there.
template <typename Call>
void Checked(Call call) {
  std::exception_ptr failure;
  if (call(&failure) != 0) std::rethrow_exception(failure);
}

// With MPI the executor is the plugin, opened only now; without it, the same entry is linked in
// and refuses a job of several ranks.
const ZantrelClusterPlugin& Plugin() {
#ifdef ZANTREL_CLUSTER_PLUGIN
  return *static_cast<const ZantrelClusterPlugin*>(OpenPlugin(
      {ZANTREL_CLUSTER_PLUGIN_FILE, "zantrel_cluster_plugin", ZANTREL_CLUSTER_STAMP, "MPI"}));
#else
  return *zantrel_cluster_plugin();
#endif
}

}  // namespace

ClusterSession::ClusterSession(int& argc, char**& argv) {
  if (studies::LaunchedSize() == 0) return;
  plugin_ = &Plugin();
  Checked(
      [&](std::exception_ptr* failure) { return plugin_->Join(&argc, &argv, &cluster_, failure); });
}

ClusterSession::~ClusterSession() {
  if (cluster_ == nullptr) return;
  if (cluster_->Abandoned()) {
    // A rank that ends without MPI_Finalize makes the launcher end every other rank, the lost
    // one too, and exit with its code. MPI_Abort would do the same, but OpenMPI 4.1's mpirun
    // hangs on the notice that it sends.
    std::fflush(nullptr);
    std::_Exit(1);
  }
  plugin_->Leave(cluster_);
}

const ClusterSession& ClusterSession::Alone() {
  static const ClusterSession alone;
  return alone;
}

int ClusterSession::DefaultJobs() const {
  return cluster_ != nullptr ? cluster_->DefaultJobs() : cli::DefaultJobs();
}

std::optional<SetupFailure> ClusterSession::Agree(const std::optional<SetupFailure>& mine,
                                                  const std::string& fingerprint,
                                                  int mismatchExitCode) const {
  if (cluster_ == nullptr) return mine;
  std::optional<SetupFailure> agreed;
  Checked([&](std::exception_ptr* failure) {
    return plugin_->Agree(cluster_, &mine, &fingerprint, mismatchExitCode, &agreed, failure);
  });
  return agreed;
}

void ClusterSession::Share(std::vector<std::uint64_t>& values) const {
  if (cluster_ == nullptr) return;
  Checked([&](std::exception_ptr* failure) { return plugin_->Share(cluster_, &values, failure); });
}

void ClusterSession::RunStudy(const studies::StudyPlan& plan, const studies::JobSequence& jobs,
                              int threads, const studies::StudyCallbacks& callbacks,
                              std::chrono::milliseconds rankTimeout) const {
  if (cluster_ == nullptr) return studies::RunStudy(plan, jobs, threads, callbacks);
  studies::ClusterTuning tuning;
  tuning.RankTimeout = rankTimeout;
  Checked([&](std::exception_ptr* failure) {
    return plugin_->RunStudy(cluster_, &plan, &jobs, threads, &callbacks, &tuning, failure);
  });
}

}  // namespace zantrel::cli
