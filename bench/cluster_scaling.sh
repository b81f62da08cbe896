#!/usr/bin/env bash
# How `zantrel-cli batch` scales with MPI ranks: times the same study as one process, as one rank
# under mpirun and as RANKS ranks, each with --jobs 1, in turn, so that a machine whose speed
# drifts affects all alike, and prints each round's wall times, the ratios of RANKS ranks to one
# rank and to one process, and their medians. The whole command is timed, mpirun's start
# included: one rank pays MPI's start and end as RANKS ranks do, one process does not. All must
# write the same CSV and summary. Needs /usr/bin/time (Debian's package `time`).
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

echo "study: ${study[*]}; 1 process, $mpirun -np 1 and $mpirun -np $ranks, $repetitions rounds"
echo "cores: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %10s %10s %10s %9s %9s %12s %12s\n' round "process(s)" "1 rank(s)" \
  "$ranks ranks(s)" "/1 rank" "/process" "1 rank cpu" "$ranks ranks cpu"
to_rank=()
to_process=()
for ((round = 1; round <= repetitions; ++round)); do
  process=$(time_study process env)
  one=$(time_study one "$mpirun" -np 1)
  many=$(time_study many "$mpirun" -np "$ranks")
  for name in one many; do
    if ! cmp -s "$scratch/process.csv" "$scratch/$name.csv" ||
      ! cmp -s "$scratch/process.out" "$scratch/$name.out"; then
      echo "the CSVs or summaries of 1 process and $name rank(s) differ" >&2
      exit 1
    fi
  done
  to_rank+=("$(awk -v a="$one" -v b="$many" 'BEGIN { print b / a }')")
  to_process+=("$(awk -v a="$process" -v b="$many" 'BEGIN { print b / a }')")
  printf '%-6s %10.2f %10.2f %10.2f %9.3f %9.3f %12.2f %12.2f\n' "$round" "$process" "$one" \
    "$many" "${to_rank[-1]}" "${to_process[-1]}" "$(cat "$scratch/one.cpu")" \
    "$(cat "$scratch/many.cpu")"
done
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
printf 'median ratio %s ranks / 1 rank: %.3f; %s ranks / 1 process: %.3f\n' "$ranks" \
  "$(median "${to_rank[@]}")" "$ranks" "$(median "${to_process[@]}")"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
