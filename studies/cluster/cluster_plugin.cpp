/*
 * Puts the cluster executor behind a table of plain functions that a program can reach through one
 * exported symbol. Join makes the Cluster, the other calls borrow it and Leave destroys it, so
 * Leave comes last. All but Leave run through Guarded, which turns an exception into a return code
 * and a stored pointer.
 */
#include "cluster_plugin.hpp"

#include <memory>

namespace zantrel::studies {
namespace {

// Runs `call`, keeping what it throws for the other side to rethrow.
template <typename Call>
int Guarded(std::exception_ptr* failure, Call call) {
  try {
    call();
    return 0;
  } catch (...) {
    *failure = std::current_exception();
    return 1;
  }
}

int Join(int* argc, char*** argv, Cluster** cluster, std::exception_ptr* failure) {
  // Released only once the constructor has succeeded, so *cluster is left untouched when joining
  // throws.
  return Guarded(failure, [&] { *cluster = std::make_unique<Cluster>(*argc, *argv).release(); });
}

void Leave(Cluster* cluster) {
  delete cluster;
}

int Agree(const Cluster* cluster, const std::optional<SetupFailure>* mine,
          const std::string* fingerprint, int mismatchExitCode, std::optional<SetupFailure>* agreed,
          std::exception_ptr* failure) {
  return Guarded(failure, [&] { *agreed = cluster->Agree(*mine, *fingerprint, mismatchExitCode); });
}

int Share(const Cluster* cluster, std::vector<std::uint64_t>* values, std::exception_ptr* failure) {
  return Guarded(failure, [&] { cluster->Share(*values); });
}

int RunStudy(const Cluster* cluster, const StudyPlan* plan, const JobSequence* jobs, int threads,
             const StudyCallbacks* callbacks, const ClusterTuning* tuning,
             std::exception_ptr* failure) {
  return Guarded(failure,
                 [&] { RunStudyOnCluster(*cluster, *plan, *jobs, threads, *callbacks, *tuning); });
}

// Filled by position, so the order must follow the fields of ZantrelClusterPlugin.
const ZantrelClusterPlugin Table{ZANTREL_CLUSTER_STAMP, Join, Leave, Agree, Share, RunStudy};

}  // namespace
}  // namespace zantrel::studies

// Default visibility keeps the symbol findable even where the library hides its others.
extern "C" __attribute__((visibility("default"))) const ZantrelClusterPlugin*
zantrel_cluster_plugin() {
  return &zantrel::studies::Table;
}
