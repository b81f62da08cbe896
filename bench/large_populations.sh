#!/usr/bin/env bash
# A round's time and peak memory against the number of agents: one whole round of 300
# iterations (`run --rounds 1`, the set-up included) of a population of 60 % NonCoop, 20 % C_Alt
# 10.0 and 20 % I_Alt 10.0, under sampling=direct on 1 and 2 threads and under thinning up to its
# cap. Each size is timed REPEAT times (default 3) and the fastest kept.
#
#   bench/large_populations.sh build/cli/zantrel-cli [SIZES...]
set -euo pipefail
cli=${1:?usage: bench/large_populations.sh ZANTREL_CLI [SIZES...]}
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 1000 10000 100000 1000000)
repeat=${REPEAT:-3}
report=$(mktemp)
trap 'rm -f "$report"' EXIT

# The fastest of the repetitions: "seconds peak-kilobytes".
measure() {
  local best=""
  for ((k = 0; k < repeat; ++k)); do
    local line
    /usr/bin/time -o "$report" -f "%e %M" "$cli" run --seed 1 --rounds 1 "$@" >/dev/null 2>&1
    line=$(tail -n 1 "$report")
    if [ -z "$best" ] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
      best=$line
    fi
  done
  echo "$best"
}

printf '%-9s %-9s %-8s %10s %12s %14s\n' agents sampling threads seconds "peak MB" "bytes/agent"
for n in "${sizes[@]}"; do
  start="1:$((n * 6 / 10)),21:$((n * 2 / 10)),41:$((n - n * 6 / 10 - n * 2 / 10))"
  runs=("direct 1" "direct 2")
  [ "$n" -le 10000 ] && runs+=("thinning 1")
  for r in "${runs[@]}"; do
    read -r sampling threads <<<"$r"
    read -r seconds kilobytes <<<"$(measure --set "start=$start" --set "sampling=$sampling" --threads "$threads")"
    awk -v n="$n" -v s="$sampling" -v t="$threads" -v sec="$seconds" -v kb="$kilobytes" \
      'BEGIN { printf "%-9d %-9s %-8d %10.2f %12.1f %14.0f\n", n, s, t, sec, kb / 1024, kb * 1024 / n }'
  done
done
