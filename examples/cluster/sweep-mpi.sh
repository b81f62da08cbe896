#!/bin/bash
# A sweep shared among the ranks of an MPI job under Slurm, 4 nodes of 32 cores, one rank a core,
# which continues where it stopped when it is started again (after its time limit, say): submit
# the same script again, and only the runs whose rows were not yet written run.
#
#   sbatch examples/cluster/sweep-mpi.sh EXPERIMENT.toml [OPTIONS...]
#
# The options go to zantrel-cli sweep after the file's settings. Rank 0 writes every file, in the
# folder the job starts in.
#SBATCH --job-name=zantrel-sweep
#SBATCH --nodes=4
#SBATCH --ntasks-per-node=32
#SBATCH --time=12:00:00
set -euo pipefail
mpirun -np "${SLURM_NTASKS:?not in a Slurm job: submit this script with sbatch}" \
  zantrel-cli sweep "$@" --output sweep.csv --trajectories sweep-trajectories.csv --resume \
  > sweep.txt
