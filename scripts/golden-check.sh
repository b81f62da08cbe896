#!/usr/bin/env bash
# The command line's outputs against the ones recorded in tests/cli/golden/manifest.txt: for every
# command of the table below its exit code, stdout, stderr and the files it leaves, byte for byte.
# Refactors of the study code must not change a single byte that the command line prints.
#
#   scripts/golden-check.sh BUILD_DIR            compare (exit 1 and a diff when anything differs)
#   scripts/golden-check.sh BUILD_DIR --record   write the manifest afresh
#
# Figures count by what they show rather than their bytes (see the manifest's first lines).
#
# The commands run in a temporary folder, one sub-folder per command with relative names, so that
# paths in messages are the same on every machine. What legitimately varies is fixed by flags (every
# seed is given) or masked: the rate and time of the closing progress line, and the commit and the
# mark of local changes in the version (its number stays checked).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: golden-check.sh BUILD_DIR [--record]}" && pwd)"
mode="${2:-check}"
manifest="$root/tests/cli/golden/manifest.txt"
[[ -x "$build/cli/zantrel-cli" ]] || { echo "golden-check: no zantrel-cli in $build/cli" >&2; exit 2; }
# Called by its plain name through PATH, so that what it prints of its own name (the usage lines
# of --help) is the same in every build folder.
export PATH="$build/cli:$PATH" Z=zantrel-cli
# mpirun as root (CI containers) only when told to; its own warnings stay out of the outputs.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_btl_base_warn_component_unused=0
export QT_QPA_PLATFORM=offscreen LC_ALL=C

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root/examples/benefit-sweep.toml" "$work/benefit-sweep.toml"

# name | command, run by bash inside cases/NAME; ../OTHER/file names an earlier command's file.
cases=(
  # run: every scenario, settings, the CSV's columns, files and the picture
  'run-c-alt|$Z run --scenario C_Alt --rounds 20 --seed 1'
  'run-5c|$Z run --scenario "5% C_Alts" --rounds 20 --seed 2 --agents'
  'run-ci|$Z run --scenario C/I_Alt --rounds 30 --seed 3 --payoffs'
  'run-5i|$Z run --scenario 3 --rounds 20 --seed 4 --agents --payoffs'
  'run-settings|$Z run --rounds 25 --seed 5 --set agents=60 --set start=1:30,21:30 --set benefit=2.5 --set mutation=0.01 --set selection=5 --set discount=0.9 --set iterations=3'
  'run-stop-start|$Z run --rounds 40 --seed 6 --set stop=steady+uniform-group --set start=1:60,21:40'
  'run-output|$Z run --scenario C/I_Alt --rounds 15 --seed 7 --output run.csv'
  'run-png|$Z run --scenario C/I_Alt --rounds 10 --seed 8 --output run.csv --png run.png'
  'run-png-default|$Z run --rounds 5 --seed 9 --png map.png'
  # batch and sweep: threads, trajectories, figures
  'batch-1|$Z batch --scenario C_Alt --rounds 20 --runs 6 --seed 10 --jobs 1 --output rows.csv --trajectories traj.csv'
  'batch-2|$Z batch --scenario C_Alt --rounds 20 --runs 6 --seed 10 --jobs 2 --output rows.csv --trajectories traj.csv'
  'batch-stdout|$Z batch --scenario "5% I_Alt" --rounds 15 --runs 4 --seed 11 --jobs 2 --set benefit=3'
  'batch-plot-svg|$Z batch --scenario C/I_Alt --rounds 12 --runs 5 --seed 12 --jobs 2 --output rows.csv --trajectories traj.csv --plot fig.svg'
  'batch-plot-png|$Z batch --scenario C/I_Alt --rounds 12 --runs 5 --seed 12 --jobs 1 --output rows.csv --plot fig.png'
  'sweep-1|$Z sweep --rounds 10 --runs 3 --seed 13 --jobs 1 --vary benefit=1.5,3 --vary mutation=0:0.01:0.02 --output rows.csv --trajectories traj.csv'
  'sweep-2|$Z sweep --rounds 10 --runs 3 --seed 13 --jobs 2 --vary benefit=1.5,3 --vary mutation=0:0.01:0.02 --output rows.csv --trajectories traj.csv'
  'sweep-experiment|$Z sweep ../../benefit-sweep.toml --runs 2 --rounds 8 --seed 14 --jobs 2 --output rows.csv'
  'sweep-stop|$Z sweep --scenario C_Alt --rounds 30 --runs 2 --seed 15 --vary stop=steady+uniform-group,none --set agents=40'
  'sweep-plot-svg|$Z sweep --rounds 10 --runs 3 --seed 16 --jobs 2 --vary benefit=1,2,3 --output rows.csv --plot fig.svg'
  'sweep-plot-png|$Z sweep --rounds 10 --runs 2 --seed 17 --jobs 2 --vary benefit=1,2 --vary selection=3,5 --output rows.csv --plot fig.png'
  'sweep-plot-point|$Z sweep --rounds 10 --runs 3 --seed 18 --vary benefit=2 --output rows.csv --trajectories traj.csv --plot fig.svg'
  # invasion: every ordered pair of three strategies, until one strategy holds every agent
  'invasion|$Z invasion --strategies 1,21,41 --runs 3 --seed 19 --rounds 40 --jobs 2 --set agents=12 --set iterations=5 --output rows.csv --plot fig.svg'
  # summarize and plot
  'summarize-batch|$Z summarize ../batch-1/rows.csv'
  'summarize-sweep|$Z summarize ../sweep-1/rows.csv'
  'summarize-stdin|cat ../batch-2/rows.csv | $Z summarize -'
  # The two parts of a study, summarized together below.
  'shard-1|$Z batch --rounds 10 --runs 7 --seed 20 --shard 1/2 --output rows.csv'
  'shard-2|$Z batch --rounds 10 --runs 7 --seed 20 --shard 2/2 --jobs 2 --output rows.csv'
  'summarize-parts|$Z summarize ../shard-1/rows.csv ../shard-2/rows.csv'
  'summarize-missing-part|$Z summarize ../shard-1/rows.csv'
  'summarize-doubled|$Z summarize ../batch-1/rows.csv ../batch-1/rows.csv'
  'plot-batch-svg|$Z plot ../batch-1/rows.csv --trajectories ../batch-1/traj.csv --output fig.svg'
  'plot-batch-png|$Z plot ../batch-1/rows.csv --output fig.png --width 500 --height 400'
  'plot-sweep-svg|$Z plot ../sweep-1/rows.csv --output fig.svg'
  'plot-sweep-where|$Z plot ../sweep-1/rows.csv --where mutation=0.01 --output fig.svg'
  'plot-sweep-heat|$Z plot ../sweep-plot-png/rows.csv --group NonCoop --output heat.png'
  'plot-point|$Z plot ../sweep-1/rows.csv --where benefit=3 --where mutation=0 --trajectories ../sweep-1/traj.csv --output fig.svg'
  # resume after a cut, shards, several ranks
  'resume-batch|head -c 1500 ../batch-1/rows.csv > rows.csv && head -n 40 ../batch-1/traj.csv > traj.csv && $Z batch --scenario C_Alt --rounds 20 --runs 6 --seed 10 --jobs 2 --output rows.csv --trajectories traj.csv --resume'
  'resume-sweep|head -n 8 ../sweep-1/rows.csv > rows.csv && $Z sweep --rounds 10 --runs 3 --jobs 2 --vary benefit=1.5,3 --vary mutation=0:0.01:0.02 --output rows.csv --resume'
  'resume-fresh|$Z batch --rounds 10 --runs 3 --seed 19 --output rows.csv --resume'
  'resume-other-study|cp ../batch-1/rows.csv rows.csv && $Z batch --scenario C_Alt --rounds 21 --runs 6 --seed 10 --output rows.csv --resume'
  'shard-sweep|$Z sweep --rounds 10 --runs 2 --seed 21 --vary benefit=1,2,3 --shard 2/3 --output rows.csv'
  'mpi-batch|mpirun -np 2 --oversubscribe $Z batch --scenario C_Alt --rounds 15 --runs 8 --seed 22 --jobs 1 --output rows.csv --trajectories traj.csv'
  'mpi-sweep|mpirun -np 2 --oversubscribe $Z sweep --rounds 10 --runs 3 --seed 23 --jobs 1 --vary benefit=1,2 --output rows.csv'
  'mpi-refuse-run|mpirun -np 2 --oversubscribe $Z run --seed 1 --rounds 5'
  # help and version
  'version|$Z --version'
  'help|$Z --help'
  'help-batch|$Z batch --help'
  'help-sweep|$Z sweep --help'
  'help-plot|$Z plot --help'
  # refusals
  'refuse-command|$Z simulate'
  'refuse-scenario|$Z run --scenario C_Alts --seed 1'
  'refuse-seed|$Z run --seed -1'
  'refuse-rounds|$Z run --rounds 0 --seed 1'
  'refuse-setting|$Z run --seed 1 --set speed=2'
  'refuse-setting-value|$Z run --seed 1 --set benefit=abc'
  'refuse-runs|$Z batch --runs 0 --seed 1'
  'refuse-runs-missing|$Z batch --seed 1'
  'refuse-jobs|$Z batch --runs 2 --jobs x --seed 1'
  'refuse-repeat|$Z run --seed 1 --seed 2'
  'refuse-option-value|$Z run --output --agents'
  'refuse-empty-file|$Z run --seed 1 --output ""'
  'refuse-same-file|$Z batch --runs 2 --seed 1 --output a.csv --trajectories a.csv'
  'refuse-vary|$Z sweep --runs 2 --seed 1 --vary benefit=1:0:3'
  'refuse-vary-name|$Z sweep --runs 2 --seed 1 --vary colour=1,2'
  'refuse-shard|$Z batch --runs 2 --seed 1 --shard 3/2'
  'refuse-plot-output|$Z batch --runs 2 --seed 1 --plot fig.svg'
  'refuse-plot-format|$Z plot ../batch-1/rows.csv --output fig.jpg'
  'refuse-plot-side|$Z plot ../batch-1/rows.csv --output fig.svg --width 50'
  'refuse-group|$Z plot ../sweep-plot-png/rows.csv --group Coop --output fig.svg'
  'refuse-summarize-missing|$Z summarize nothing.csv'
  'refuse-summarize-stdin-twice|$Z summarize - - < ../batch-1/rows.csv'
  'refuse-summarize-garbage|printf "point,run\n1,2\n" > bad.csv && $Z summarize bad.csv'
  'refuse-summarize-cut|head -c 700 ../batch-1/rows.csv > cut.csv && $Z summarize cut.csv'
  'refuse-summarize-mixed|$Z summarize ../batch-1/rows.csv ../sweep-1/rows.csv'
  'refuse-trajectories|$Z plot ../batch-1/rows.csv --trajectories ../batch-2/rows.csv --output fig.svg'
  'refuse-experiment|printf "runs = \"many\"\n" > bad.toml && $Z sweep bad.toml'
  'refuse-experiment-missing|$Z sweep none.toml --runs 2'
  'refuse-png-agents|$Z run --seed 1 --set agents=50 --png a.png'
  'refuse-output-folder|mkdir -p out && $Z run --seed 1 --output out'
  'refuse-big-sweep|$Z sweep --runs 1000 --seed 1 --vary benefit=0:0.001:1.5'
)

# Text up to this many bytes goes into the manifest as it is, so that a difference reads at once;
# longer output by its hash.
inline_limit=1200

describe() {  # label file
  local bytes
  bytes=$(wc -c < "$2")
  if ((bytes <= inline_limit)) && ! LC_ALL=C grep -q $'[^\t -~]' "$2"; then
    echo "$1 $bytes bytes:"
    sed 's/^/  | /' "$2"
    [[ -z "$(tail -c 1 "$2")" ]] || echo "  (no line end)"
  else
    echo "$1 $bytes bytes sha256 $(sha256sum < "$2" | cut -d' ' -f1)"
  fi
}

# Without --jobs, a study takes one thread per core, and says so in its first lines and in the
# default of --help: the machine's core count, masked so that the manifest holds on any machine.
cores=$(getconf _NPROCESSORS_ONLN)
mask_cores() {  # command
  if [[ "$1" == *--jobs* ]]; then
    cat
  else
    sed -E "s/(jobs: )$cores\$/\1CORES/; s/--jobs N=[0-9]+ +/--jobs N=CORES /"
  fi
}

# "zantrel-cli 1.0.0+g0123456789.dirty" reads "zantrel-cli 1.0.0" wherever the program writes it.
mask_version() {
  sed -E 's/(zantrel(-cli)? [0-9]+\.[0-9]+\.[0-9]+)\+g[0-9a-f]{10}(\.dirty)?/\1/g'
}
# A study's description says the version alone too, and the machine it ran on: the machine's
# lines are left out, so that the manifest holds on any.
mask_description() {
  sed -E 's/("version": "[0-9]+\.[0-9]+\.[0-9]+)\+g[0-9a-f]{10}(\.dirty)?"/\1"/
          /^ *"(system|machine|compiler|extended_arithmetic)": /d' | mask_version
}

out="$work/manifest.txt"
cat > "$out" <<'NOTE'
# Figures (.png, .svg) are compared by what they show (scripts/figure-digest.py: a PNG's pixels,
# an SVG's shapes, texts and styles), not by their bytes, so that another zlib, PNG writer or Qt
# SVG writer keeps them. Their text is still drawn, and laid out, with Qt's font engine and the
# fonts of fonts-liberation and fonts-lato: an update of those can move them with no fault of the
# project. Then look at the figures and record the manifest afresh.
NOTE
for entry in "${cases[@]}"; do
  name="${entry%%|*}"
  command="${entry#*|}"
  dir="$work/cases/$name"
  mkdir -p "$dir"
  set +e
  (cd "$dir" && bash -c "$command" > "$work/stdout" 2> "$work/stderr.raw" < /dev/null)
  code=$?
  set -e
  # The closing progress line tells the rate and the time taken, and a slow machine adds a line
  # every 5 seconds before it; mpirun's own framed notes name its job by number.
  sed -E '/^(batch|sweep): [0-9]+\/[0-9]+ runs, .* left$/d
          s/[0-9]+\.[0-9]+ runs\/s/R runs\/s/; s/took [0-9hms ]+$/took T/' "$work/stderr.raw" |
    sed '/^-\{20,\}$/,/^-\{20,\}$/d' | mask_cores "$command" | mask_version > "$work/stderr"
  mask_cores "$command" < "$work/stdout" | mask_version > "$work/stdout.masked" &&
    mv "$work/stdout.masked" "$work/stdout"
  {
    echo "== $name: $command"
    echo "exit $code"
    describe stdout "$work/stdout"
    describe stderr "$work/stderr"
    (cd "$dir" && find . -type f | LC_ALL=C sort) | while read -r file; do
      if [[ $file == *.png || $file == *.svg ]]; then
        echo "file ${file#./} $(/usr/bin/python3 "$root/scripts/figure-digest.py" "$dir/$file")"
      else
        if [[ $file == *.json ]]; then
          mask_description < "$dir/$file" > "$work/file.masked"
        else
          mask_version < "$dir/$file" > "$work/file.masked"
        fi
        echo "file ${file#./} $(wc -c < "$work/file.masked") bytes sha256 $(sha256sum < "$work/file.masked" | cut -d' ' -f1)"
      fi
    done
  } >> "$out"
done

count=${#cases[@]}
if [[ "$mode" == "--record" ]]; then
  mkdir -p "$(dirname "$manifest")"
  cp "$out" "$manifest"
  echo "golden-check: recorded $count commands into ${manifest#$root/}"
elif diff -u "$manifest" "$out"; then
  echo "golden-check: $count commands, every output as recorded"
else
  echo "golden-check: outputs differ from ${manifest#$root/} (above)" >&2
  exit 1
fi
