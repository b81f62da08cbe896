#!/bin/bash
# A batch in parts as a Slurm job array, for a scheduler without MPI or for many short jobs that
# start as nodes become free: part K of N runs every N-th run of the study on the cores of its
# task, into part-K.csv, and continues it when started again. Afterwards
# `zantrel-cli summarize part-*.csv` prints the whole study's table, naming a part that is
# missing or doubled.
#
#   sbatch examples/cluster/parts.sh [OPTIONS...]
#
# The options go to zantrel-cli batch: the study, the same in every part.
#SBATCH --job-name=zantrel-parts
#SBATCH --array=1-40
#SBATCH --cpus-per-task=8
#SBATCH --time=02:00:00
set -euo pipefail
part="${SLURM_ARRAY_TASK_ID:?not in a Slurm job array: submit this script with sbatch}"
zantrel-cli batch "$@" --shard "$part/$SLURM_ARRAY_TASK_COUNT" --jobs "$SLURM_CPUS_PER_TASK" \
  --output "part-$part.csv" --resume > "part-$part.txt"
