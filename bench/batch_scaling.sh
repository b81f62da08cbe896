#!/usr/bin/env bash
# How `zantrel-cli batch` (or `sweep`) scales with threads: times the same study with --jobs 1
# and with --jobs J, in turn (1, J, 1, J, ...), so that a machine whose speed drifts affects both
# alike, and prints each pair's wall times, their ratio and the median ratio.
#
#   bench/batch_scaling.sh ZANTREL_CLI [REPETITIONS]
#   environment: RUNS (200), JOBS (2), SCENARIO (C/I_Alt), ROUNDS (50), SEED (1),
#                COMMAND (batch, or sweep), VARY (for a sweep, e.g. "benefit=1.5,2,2.5,3")
set -euo pipefail

if (($# < 1)) || [[ ! -x "$1" ]]; then
  echo "usage: $0 PATH/TO/zantrel-cli [REPETITIONS]" >&2
  exit 2
fi
cli=$1
repetitions=${2:-3}
runs=${RUNS:-200}
jobs=${JOBS:-2}
scenario=${SCENARIO:-C/I_Alt}
rounds=${ROUNDS:-50}
seed=${SEED:-1}

command=${COMMAND:-batch}
study=("$command" --runs "$runs" --seed "$seed" --scenario "$scenario" --rounds "$rounds")
if [[ -n "${VARY:-}" ]]; then
  study+=(--vary "$VARY")
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Wall seconds of one study; its summary is kept to check that both give the same result.
time_study() {
  local jobs=$1 summary=$2 start end
  start=$(date +%s.%N)
  "$cli" "${study[@]}" --jobs "$jobs" >"$summary" 2>/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

echo "study: ${study[*]}; --jobs 1 against --jobs $jobs, $repetitions pairs"
echo "cores: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %12s %12s %8s\n' pair "jobs 1 (s)" "jobs $jobs (s)" ratio
ratios=()
for ((pair = 1; pair <= repetitions; ++pair)); do
  one=$(time_study 1 "$scratch/one")
  many=$(time_study "$jobs" "$scratch/many")
  if ! cmp -s "$scratch/one" "$scratch/many"; then
    echo "the summaries of --jobs 1 and --jobs $jobs differ" >&2
    exit 1
  fi
  ratio=$(awk -v a="$one" -v b="$many" 'BEGIN { print b / a }')
  ratios+=("$ratio")
  printf '%-6s %12.2f %12.2f %8.3f\n' "$pair" "$one" "$many" "$ratio"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END {
  print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
printf 'median ratio (jobs %s / jobs 1): %.3f\n' "$jobs" "$median"
