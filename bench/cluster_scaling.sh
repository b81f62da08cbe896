#!/usr/bin/env bash
# How `zantrel-cli batch` scales with MPI ranks: times the same study as one process with
# --jobs 1 and under mpirun as RANKS ranks with --jobs 1 each, in turn (1, RANKS, 1, RANKS, ...),
# so that a machine whose speed drifts affects both alike, and prints each pair's wall times,
# their ratio and the median ratio. The whole command is timed, mpirun's start included. Both
# must write the same CSV and summary. Needs /usr/bin/time (Debian's package `time`).
#
#   bench/cluster_scaling.sh ZANTREL_CLI [REPETITIONS]
#   environment: RUNS (200), RANKS (2), SCENARIO (C/I_Alt), ROUNDS (50), SEED (1), MPIRUN (mpirun)
set -euo pipefail

if (($# < 1)) || [[ ! -x "$1" ]]; then
  echo "usage: $0 PATH/TO/zantrel-cli [REPETITIONS]" >&2
  exit 2
fi
cli=$1
repetitions=${2:-3}
runs=${RUNS:-200}
ranks=${RANKS:-2}
scenario=${SCENARIO:-C/I_Alt}
rounds=${ROUNDS:-50}
seed=${SEED:-1}
mpirun=${MPIRUN:-mpirun}
# OpenMPI starts as root only when told to.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

study=(batch --runs "$runs" --seed "$seed" --scenario "$scenario" --rounds "$rounds" --jobs 1)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Wall seconds of one study, and its processes' CPU seconds (user + system) into $scratch/NAME.cpu;
# its CSV and summary are kept to check that both give the same. On a machine that other work
# shares, the CPU seconds show the cost of the ranks apart from the machine's load.
time_study() {
  local name=$1
  shift
  /usr/bin/time -f "%e %U %S" -o "$scratch/$name.time" \
    "$@" "$cli" "${study[@]}" --output "$scratch/$name.csv" >"$scratch/$name.out" 2>/dev/null
  awk '{ print $2 + $3 > "'"$scratch/$name.cpu"'"; print $1 }' "$scratch/$name.time"
}

echo "study: ${study[*]}; 1 process against $mpirun -np $ranks, $repetitions pairs"
echo "cores: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %12s %12s %8s %14s %14s\n' pair "1 rank (s)" "$ranks ranks (s)" ratio "1 rank cpu" "$ranks ranks cpu"
ratios=()
for ((pair = 1; pair <= repetitions; ++pair)); do
  one=$(time_study one env)
  many=$(time_study many "$mpirun" -np "$ranks")
  if ! cmp -s "$scratch/one.csv" "$scratch/many.csv" || ! cmp -s "$scratch/one.out" "$scratch/many.out"; then
    echo "the CSVs or summaries of 1 process and $ranks ranks differ" >&2
    exit 1
  fi
  ratio=$(awk -v a="$one" -v b="$many" 'BEGIN { print b / a }')
  ratios+=("$ratio")
  printf '%-6s %12.2f %12.2f %8.3f %14.2f %14.2f\n' "$pair" "$one" "$many" "$ratio" \
    "$(cat "$scratch/one.cpu")" "$(cat "$scratch/many.cpu")"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END {
  print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
printf 'median ratio (%s ranks / 1 rank): %.3f\n' "$ranks" "$median"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
