#!/usr/bin/env bash
# Shows that zantrel-cli.exe, cross-built for 64-bit Windows with Debian's mingw-w64 (long double
# the x87's, as on Linux), gives the bytes of the Linux build: every run of
# scripts/portable-runs.txt under Debian's wine against the native zantrel-cli, stdout and
# stderr byte for byte; then the studies with their files (output files replaced, threads,
# resume, summarize from a file and from stdin, an experiment file), the refusals, and the
# example program of the studies library alone.
#
#   scripts/windows-check.sh          (or make windows-check)
#
# Environment: BUILD_ROOT (build-windows-check), NATIVE (the native zantrel-cli to compare with:
# build/cli/zantrel-cli, built there when missing), JOBS (every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_root=${BUILD_ROOT:-build-windows-check}
jobs=${JOBS:-$(nproc)}
source scripts/check-steps.sh

step "Packages"
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine wine64

step "Build: Windows"
mkdir -p "$build_root"
build_root=$(cd "$build_root" && pwd)
windows=$build_root/windows
cmake -S . -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" -DZANTREL_BUILD_UI=OFF \
  -DZANTREL_WITH_MPI=OFF -DZANTREL_BUILD_PYTHON=OFF -DZANTREL_BUILD_TESTS=OFF \
  -DZANTREL_BUILD_BENCH=OFF >"$windows.configure.log"
grep 'Extended arithmetic' "$windows.configure.log"
cmake --build "$windows" --parallel "$jobs" --target zantrel-cli zantrel-sweep-example

native=${NATIVE:-$root/build/cli/zantrel-cli}
native_example=$(dirname "$(dirname "$native")")/examples/zantrel-sweep-example
if [[ ! -x $native || ! -x $native_example ]]; then
  step "Build: native (no build/ to compare with)"
  cmake -S . -B "$build_root/native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTREL_BUILD_UI=OFF \
    -DZANTREL_WITH_MPI=OFF -DZANTREL_BUILD_PYTHON=OFF -DZANTREL_BUILD_TESTS=OFF \
    -DZANTREL_BUILD_BENCH=OFF >"$build_root/native.configure.log"
  cmake --build "$build_root/native" --parallel "$jobs" --target zantrel-cli zantrel-sweep-example
  native=$build_root/native/cli/zantrel-cli
  native_example=$build_root/native/examples/zantrel-sweep-example
fi
echo "native: $native"

# A wine of its own, quiet, without a display: the programs are console programs.
export WINEPREFIX=$build_root/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
step "wine $(wine --version)"
wine cmd /c exit >/dev/null 2>&1 || true
exe=$windows/cli/zantrel-cli.exe
example=$windows/examples/zantrel-sweep-example.exe

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The closing line of a study tells its rate and time, which vary.
mask() { sed -E 's/[0-9]+\.[0-9]+ runs\/s, took [0-9hms ]+$/R runs\/s, took T/'; }

# Runs `command` (words, "PROGRAM" for the program) in a folder for each build, then compares
# the exit codes, stdout, stderr and every file left, byte for byte (a description without its
# platform).
compare() {
  local label=$1
  shift
  local side program status
  for side in native windows; do
    program=$native
    [[ $side == windows ]] && program="wine $exe"
    rm -rf "$scratch/$side"
    mkdir -p "$scratch/$side"
    cp "$root/examples/benefit-sweep.toml" "$scratch/$side/"
    status=0
    (cd "$scratch/$side" && eval "${*//PROGRAM/$program}" >stdout 2>stderr.raw </dev/null) || status=$?
    mask <"$scratch/$side/stderr.raw" >"$scratch/$side/stderr"
    rm "$scratch/$side/stderr.raw"
    echo "$status" >"$scratch/$side/exit"
    # A study's description names the platform it ran on, which differs by design; the rest
    # of it must not.
    local description
    for description in "$scratch/$side"/*.json; do
      [[ -e $description ]] && sed -i '/"platform": {/,/}/d' "$description"
    done
  done
  if diff -r "$scratch/native" "$scratch/windows" >"$scratch/diff"; then
    echo "same: $label ($(wc -c <"$scratch/native/stdout") bytes out)"
    return 0
  fi
  fail "$label differs"
  head -n 20 "$scratch/diff"
  return 1
}

step "The runs of scripts/portable-runs.txt"
runs=0 same=0
while IFS='|' read -r scenario seed rounds extra; do
  scenario=$(xargs <<<"$scenario")
  [[ -z $scenario || $scenario == \#* ]] && continue
  seed=$(xargs <<<"$seed")
  rounds=$(xargs <<<"$rounds")
  arguments="run --seed $seed --rounds $rounds --agents --payoffs"
  [[ $scenario != - ]] && arguments+=" --scenario '$scenario'"
  runs=$((runs + 1))
  if compare "$scenario, seed $seed, $rounds rounds $(xargs <<<"$extra")" \
    "PROGRAM $arguments $extra"; then
    same=$((same + 1))
  fi
done <scripts/portable-runs.txt
echo "$same of $runs runs byte for byte the same as native"

step "Studies, their files and refusals"
# name | command
studies=(
  "run into a file, replaced|PROGRAM run --seed 3 --rounds 30 --output run.csv && PROGRAM run --seed 4 --rounds 20 --output run.csv"
  "batch on 3 threads with trajectories|PROGRAM batch --runs 6 --seed 3 --rounds 40 --jobs 3 --output rows.csv --trajectories traj.csv --measures"
  "sweep of an experiment file|PROGRAM sweep benefit-sweep.toml --runs 2 --rounds 10 --seed 5 --jobs 2 --output rows.csv"
  "sweep cut short and resumed|PROGRAM sweep --vary benefit=1.5,3 --runs 3 --rounds 12 --seed 6 --jobs 2 --output rows.csv && head -n 4 rows.csv > cut.csv && mv cut.csv rows.csv && PROGRAM sweep --vary benefit=1.5,3 --runs 3 --rounds 12 --seed 6 --jobs 2 --output rows.csv --resume"
  "invasion of three strategies|PROGRAM invasion --strategies 1,21,41 --runs 2 --seed 7 --rounds 40 --jobs 2 --set agents=12 --set iterations=5 --output rows.csv"
  "summarize a file and stdin|PROGRAM batch --runs 4 --seed 8 --rounds 10 --output rows.csv && PROGRAM summarize rows.csv && PROGRAM summarize - < rows.csv"
  "a bad setting|PROGRAM run --seed 1 --set benefit=abc"
  "an output over its input|PROGRAM batch --runs 2 --seed 9 --rounds 5 --output rows.csv && PROGRAM summarize rows.csv --output rows.csv"
  "a missing folder|PROGRAM run --seed 1 --output missing/run.csv"
)
for entry in "${studies[@]}"; do
  compare "${entry%%|*}" "${entry#*|}" || true
done

step "The studies library alone (examples/sweep_in_process)"
# It writes text as Windows does, its lines ended by CR LF.
"$native_example" >"$scratch/example.native" 2>&1
wine "$example" 2>&1 | tr -d '\r' >"$scratch/example.windows"
if cmp -s "$scratch/example.native" "$scratch/example.windows"; then
  echo "same: $(wc -l <"$scratch/example.native") lines"
else
  fail "the example differs"
  diff "$scratch/example.native" "$scratch/example.windows" | head -n 20
fi

finish "zantrel-cli.exe under wine gives the bytes of the Linux build."
