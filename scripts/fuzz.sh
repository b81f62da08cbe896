#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer: each target for FUZZ_SECONDS (default 60), two at a time, starting
# from the saved inputs in tests/fuzz/corpus/. A fault stops the script with the input that found it; save that
# input in the target's corpus folder, so that the suite replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
bash scripts/install-deps.sh clang libclang-rt-14-dev

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DZANTREL_FUZZ=ON -DZANTREL_SANITIZE=ON -DZANTREL_BUILD_UI=OFF -DZANTREL_WITH_MPI=OFF \
  -DZANTREL_BUILD_BENCH=OFF -DZANTREL_MPFR_TESTS=OFF -DZANTREL_BUILD_PYTHON=OFF >/dev/null

# The targets as CMake read them, and the front ends' fuzzers below, which must be those of the
# saved inputs, one folder each: a list that came out empty or differs would fuzz less than it
# seems to.
targets=$(<"$build/tests/fuzz/fuzz-targets.txt")
front_targets="address static_server python_arguments"
folders=$(find tests/fuzz/corpus -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
if [[ -z $targets || $(printf '%s\n' $targets $front_targets | sort) != "$folders" ]]; then
  echo "fuzz.sh: the fuzz targets ($(xargs <<<"$targets $front_targets")) are not the folders" \
    "of tests/fuzz/corpus ($(xargs <<<"$folders")): each target needs its folder of saved" \
    "inputs" >&2
  exit 1
fi
for target in $targets; do
  cmake --build "$build" --target "${target}_fuzz"
done

# One target: new inputs go to the build folder; the saved ones stay as they are.
fuzz_one() {
  local target=$1
  local work="$build/fuzz-corpus/$target"
  mkdir -p "$work" "$build/fuzz-faults/$target"
  if ! "$build/tests/fuzz/${target}_fuzz" "$work" "tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="$build/fuzz-faults/$target/" -print_final_stats=1 \
    2>"$build/fuzz-$target.log"; then
    echo "== $target: a fault, the input in $build/fuzz-faults/$target/"
    tail -n 40 "$build/fuzz-$target.log"
    return 1
  fi
  echo "== $target: ${seconds} s" \
    "$(grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$build/fuzz-$target.log" |
      tr '\n' ' ')"
}
export -f fuzz_one
export build seconds

# Two targets at a time, one per core of the machines CI runs on.
printf '%s\n' $targets | xargs -P 2 -I{} bash -c 'fuzz_one "$1"' _ {}

# The front ends' readers of outside input, each for FUZZ_SECONDS from its saved inputs, with the
# main build's page and Python module (make build): the page's address, the static server's
# request handling and the Python module's argument conversion.
front=${FUZZ_FRONT_BUILD_DIR:-build}
fuzz_front() {
  local target=$1
  local corpus="tests/fuzz/corpus/$target"
  case $target in
    address)
      NODE_PATH=/usr/share/nodejs node --no-experimental-fetch web/tools/address_fuzz.js \
        "$front/web/site" "$corpus" --inputs 100000000 --seconds "$seconds" --seed "$RANDOM" ;;
    static_server)
      node web/tools/static_server_test.js "$corpus" --requests 100000000 --seconds "$seconds" \
        --seed "$RANDOM" ;;
    python_arguments)
      PYTHONPATH="$front/python" /usr/bin/python3 tests/python/argument_fuzz.py "$corpus" \
        --cases 100000000 --seconds "$seconds" --seed "$RANDOM" ;;
  esac | tail -n 12
  # The pipeline's status is tail's; the fuzzer's is the first.
  return "${PIPESTATUS[0]}"
}
export -f fuzz_front
export front
if [[ -f $front/web/site/zantrel.js && -d $front/python/zantrel ]]; then
  printf '%s\n' $front_targets | xargs -P 2 -I{} bash -c 'fuzz_front "$1"' _ {}
else
  echo "== the page, the server and the Python module: no build in $front (make build first)" >&2
  exit 1
fi
