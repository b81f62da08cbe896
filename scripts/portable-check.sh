#!/usr/bin/env bash
# Shows that the model gives the same bits on every platform. Builds the runner with the x87's
# extended arithmetic (the reference), with the integer arithmetic forced, with the integer
# arithmetic on 128-bit integers from 64-bit halves, with a 64-bit long double (what MSVC has,
# so the build must pick the integer arithmetic by itself) and for 64-bit ARM with Debian's
# cross compiler; runs the model's tests on each (on ARM under qemu-aarch64); runs the table of
# runs below on each and compares stdout and stderr byte for byte with the reference; compares
# the digests of the arithmetic's results; and runs the differential tests against the x87 and
# MPFR on many more operands than ctest does.
#
#   scripts/portable-check.sh          (or make portable-check)
#
# Environment: BUILD_ROOT (build-portable-check), JOBS (every core), OPERANDS (operand triples
# of the long differential run, 100000000), DIGEST (operand triples of the digests, 2000000).
set -euo pipefail
cd "$(dirname "$0")/.."

# The runs compared, in their own file so that the WebAssembly build's check runs them too.
RUNS=$(<scripts/portable-runs.txt)

build_root=${BUILD_ROOT:-build-portable-check}
jobs=${JOBS:-$(nproc)}
operands=${OPERANDS:-100000000}
digest_operands=${DIGEST:-2000000}
qemu=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
source scripts/check-steps.sh

step "Packages"
bash scripts/install-deps.sh g++-aarch64-linux-gnu qemu-user googletest

# name | CMake options | targets (empty: all)
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTREL_BUILD_UI=OFF -DZANTREL_BUILD_BENCH=OFF)
model_targets=(zantrel-cli simulation_tests reference_tests extended_digest)
declare -A options targets
options[native]=""
targets[native]="zantrel-cli extended_differential_tests extended_mpfr_tests extended_digest"
options[portable]="-DZANTREL_PORTABLE_EXTENDED=ON"
targets[portable]=""
options[halves]="-DZANTREL_PORTABLE_EXTENDED=ON -DZANTREL_NO_INT128=ON"
targets[halves]="${model_targets[*]}"
options[ld64]="-DCMAKE_CXX_FLAGS=-mlong-double-64"
targets[ld64]="${model_targets[*]}"
options[aarch64]="-DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/aarch64-linux-gnu.cmake
  -DZANTREL_GTEST_SOURCE_DIR=/usr/src/googletest -DZANTREL_WITH_MPI=OFF -DZANTREL_BUILD_PYTHON=OFF"
targets[aarch64]="${model_targets[*]}"
builds=(native portable halves ld64 aarch64)

for build in "${builds[@]}"; do
  step "Build: $build"
  dir=$build_root/$build
  mkdir -p "$build_root"
  # shellcheck disable=SC2086 # the options are words
  cmake -S . -B "$dir" "${common[@]}" ${options[$build]} >"$dir.configure.log"
  grep 'Extended arithmetic' "$dir.configure.log"
  target_options=()
  for target in ${targets[$build]}; do target_options+=(--target "$target"); done
  cmake --build "$dir" --parallel "$jobs" "${target_options[@]}"
done

# Each program of a build, run where it runs: the ARM ones under qemu.
run_in() {
  local build=$1 program=$2
  shift 2
  if [[ $build == aarch64 ]]; then
    "${qemu[@]}" "$build_root/$build/$program" "$@"
  else
    "$build_root/$build/$program" "$@"
  fi
}

step "The builds' choice of arithmetic"
for build in "${builds[@]}"; do
  expected=portable
  [[ $build == native ]] && expected=native
  chosen=$(run_in "$build" tests/simulation/extended_digest 0 | sed -n 's/^extended arithmetic: //p')
  configured=$(sed -n 's/^-- Extended arithmetic: //p' "$build_root/$build.configure.log")
  echo "$build: $chosen; CMake: $configured"
  [[ $chosen == "$expected" ]] || fail "$build uses the $chosen arithmetic, not the $expected"
done

step "Tests"
for build in portable halves ld64 aarch64; do
  echo "-- $build"
  if [[ -z ${targets[$build]} ]]; then
    ctest --test-dir "$build_root/$build" --output-on-failure -j "$jobs" | tail -n 3 ||
      fail "ctest of $build"
  else
    for suite in simulation_tests reference_tests; do
      # Under qemu the reference model's replays of the signatures' runs take minutes; the runs
      # below compare the ARM build's bytes with the reference build's all the same.
      filter=()
      if [[ $build == aarch64 && $suite == reference_tests ]]; then
        filter=(--gtest_filter=-*SignatureOfTheReference*)
      fi
      out=$(run_in "$build" "tests/$(basename "$suite" _tests)/$suite" "${filter[@]}" 2>&1) ||
        fail "$suite of $build"
      echo "$suite: $(grep -E '^\[  (PASSED|FAILED)  \]' <<<"$out" | head -n 2 | tr '\n' ' ')"
    done
  fi
done

step "Runs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
runs=0
declare -A identical
for build in "${builds[@]}"; do identical[$build]=0; done
while IFS='|' read -r scenario seed rounds extra; do
  scenario=$(xargs <<<"$scenario")
  seed=$(xargs <<<"$seed")
  rounds=$(xargs <<<"$rounds")
  [[ -z $scenario || $scenario == \#* ]] && continue
  runs=$((runs + 1))
  arguments=(run --seed "$seed" --rounds "$rounds" --agents --payoffs)
  [[ $scenario != - ]] && arguments+=(--scenario "$scenario")
  # shellcheck disable=SC2206 # further options are words
  arguments+=($extra)
  label="$scenario, seed $seed, $rounds rounds"
  if [[ -n ${extra// /} ]]; then label+=", $(xargs <<<"$extra")"; fi
  for build in "${builds[@]}"; do
    run_in "$build" cli/zantrel-cli "${arguments[@]}" >"$scratch/$build.csv" 2>"$scratch/$build.err" ||
      fail "$build: $label: exit code $?"
  done
  line="$label: $(wc -l <"$scratch/native.csv") rows;"
  for build in "${builds[@]:1}"; do
    if cmp -s "$scratch/native.csv" "$scratch/$build.csv" &&
      cmp -s "$scratch/native.err" "$scratch/$build.err"; then
      identical[$build]=$((identical[$build] + 1))
      line+=" $build same"
    else
      fail "$build: $label differs"
      line+=" $build DIFFERS"
    fi
  done
  echo "$line"
done <<<"$RUNS"
for build in "${builds[@]:1}"; do
  echo "$build: ${identical[$build]} of $runs runs byte for byte the same as native"
done

step "The runner without the window's chart code"
if out=$(run_in native cli/zantrel-cli run --seed 1 --rounds 1 --png "$scratch/run.png" 2>&1); then
  fail "run --png succeeded without the chart code"
else
  echo "run --png: exit code $?: $out"
fi

step "Digests of $digest_operands operand triples"
run_in native tests/simulation/extended_digest "$digest_operands" | tail -n +2 >"$scratch/native.digest"
cat "$scratch/native.digest"
for build in "${builds[@]:1}"; do
  run_in "$build" tests/simulation/extended_digest "$digest_operands" | tail -n +2 \
    >"$scratch/$build.digest"
  if cmp -s "$scratch/native.digest" "$scratch/$build.digest"; then
    echo "$build: the same"
  else
    fail "$build: digests differ"
    diff "$scratch/native.digest" "$scratch/$build.digest" || true
  fi
done

step "Differential tests on $operands operand triples"
for suite in extended_differential_tests extended_mpfr_tests; do
  ZANTREL_EXTENDED_OPERANDS=$operands "$build_root/native/tests/simulation/$suite" |
    grep -vE '^\[ +(RUN|OK) +\]|^\[-+\]|^Running main|^Note' || fail "$suite"
done

finish "All builds agree with the x87 arithmetic."
