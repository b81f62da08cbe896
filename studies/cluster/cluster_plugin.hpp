#pragma once

// The entry table of the cluster plugin: the MPI executor of studies (zantrel_cluster) built as a
// shared library, which zantrel-cli opens only when an MPI launcher started it, so that a process
// alone starts without loading MPI. Its functions take the studies library's own C++ types,
// compiled from the same headers on both sides, which the Stamp checks; only the entry has C
// linkage, so that it is found by its plain name. Each returns 0, or non-zero with *failure
// holding what was thrown (by the executor, or by a callback on rank 0), to be rethrown as it is.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "cluster_study.hpp"

extern "C" {

struct ZantrelClusterPlugin {
  // Must equal the program's ZANTREL_CLUSTER_STAMP: the project version and a digest of the
  // headers whose types cross, so that a plugin of another build is refused, not called.
  const char* Stamp;

  // A studies::Cluster that joins the launcher's job (MPI may take its own arguments out of argc
  // and argv), into *cluster; Leave ends it and the job.
  int (*Join)(int* argc, char*** argv, zantrel::studies::Cluster** cluster,
              std::exception_ptr* failure);
  void (*Leave)(zantrel::studies::Cluster* cluster);

  // Cluster::Agree, Cluster::Share and RunStudyOnCluster.
  int (*Agree)(const zantrel::studies::Cluster* cluster,
               const std::optional<zantrel::studies::SetupFailure>* mine,
               const std::string* fingerprint, int mismatchExitCode,
               std::optional<zantrel::studies::SetupFailure>* agreed, std::exception_ptr* failure);
  int (*Share)(const zantrel::studies::Cluster* cluster, std::vector<std::uint64_t>* values,
               std::exception_ptr* failure);
  int (*RunStudy)(const zantrel::studies::Cluster* cluster, const zantrel::studies::StudyPlan* plan,
                  const zantrel::studies::JobSequence* jobs, int threads,
                  const zantrel::studies::StudyCallbacks* callbacks,
                  const zantrel::studies::ClusterTuning* tuning, std::exception_ptr* failure);
};

// The one symbol the plugin exports.
const ZantrelClusterPlugin* zantrel_cluster_plugin();

}  // extern "C"

// The plugin's file name, found beside the program or in its library folder.
#define ZANTREL_CLUSTER_PLUGIN_FILE "zantrel-cluster.so"
