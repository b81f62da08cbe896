#pragma once

namespace zantrel::studies {

// The number of processes an MPI launcher (mpirun, mpiexec, srun) says it started, read from the
// environment it gives each of them; 0 when no launcher started this process. Known before MPI
// is loaded, so that a program alone need not load it.
int LaunchedSize();

}  // namespace zantrel::studies
