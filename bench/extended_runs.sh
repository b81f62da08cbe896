#!/usr/bin/env bash
# Whole runs with the integer extended arithmetic against the x87's: runs the run benchmarks of
# zantrel-bench and zantrel-bench-portable in turn, REPETITIONS times, each time as five short
# repetitions, so that a machine whose speed drifts or that other work shares affects both alike,
# and prints each benchmark's fastest CPU time in either build and their ratio.
#
#   bench/extended_runs.sh BUILD_DIR [REPETITIONS] [FILTER]
set -euo pipefail

if (($# < 1)) || [[ ! -x "$1/bench/zantrel-bench" || ! -x "$1/bench/zantrel-bench-portable" ]]; then
  echo "usage: $0 BUILD_DIR [REPETITIONS] [FILTER]" >&2
  echo "  (BUILD_DIR/bench/ needs zantrel-bench and zantrel-bench-portable)" >&2
  exit 2
fi
build=$1
repetitions=${2:-3}
filter=${3:-BM_Run/}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for ((k = 0; k < repetitions; k++)); do
  for variant in native portable; do
    program=$build/bench/zantrel-bench
    [[ $variant == portable ]] && program=$build/bench/zantrel-bench-portable
    # CSV: name,iterations,real_time,cpu_time,time_unit,...
    "$program" --benchmark_filter="$filter" --benchmark_format=csv --benchmark_min_time=0.1 \
      --benchmark_repetitions=5 2>/dev/null |
      awk -F, -v variant="$variant" 'NR > 1 && $1 != "" && $1 !~ /_(mean|median|stddev|cv)"?$/ {
        gsub(/"/, "", $1); print variant, $1, $4, $5 }' >>"$scratch/times"
  done
done

awk '
  { key = $2; unit[key] = $4
    if (!(key in order)) { order[key] = ++count; names[count] = key }
    if (!((key, $1) in best) || $3 < best[key, $1]) best[key, $1] = $3 }
  END {
    printf "%-24s %12s %12s %8s\n", "benchmark", "native", "portable", "ratio"
    for (i = 1; i <= count; i++) {
      key = names[i]
      printf "%-24s %9.2f %-2s %9.2f %-2s %8.2f\n", key, best[key, "native"], unit[key],
             best[key, "portable"], unit[key], best[key, "portable"] / best[key, "native"]
    }
  }' "$scratch/times"
