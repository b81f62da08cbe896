#include "launched_size.hpp"

#include <algorithm>
#include <cstdlib>

namespace zantrel::studies {

// OpenMPI's mpirun sets OMPI_COMM_WORLD_SIZE; srun and other launchers of the PMI family set
// PMI_SIZE, or with PMIx a PMIX_RANK (the size then comes from MPI itself).
int LaunchedSize() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE"}) {
    if (const char* value = std::getenv(name)) return std::max(1, std::atoi(value));
  }
  return std::getenv("PMIX_RANK") != nullptr || std::getenv("PMI_RANK") != nullptr ? 1 : 0;
}

}  // namespace zantrel::studies
