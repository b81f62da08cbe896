#!/usr/bin/env bash
# Builds the page with Debian's emscripten into BUILD_WEB (build-web): site/ holds index.html,
# its scripts and the .wasm, for any static server. Says why and fails when it cannot.
#
#   scripts/web-build.sh          (or make web)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_WEB:-build-web}

for tool in emcmake em++ node; do
  if ! command -v "$tool" >/dev/null; then
    echo "web build: $tool not found: install Debian's emscripten and nodejs" \
      "(scripts/install-deps.sh web)" >&2
    exit 1
  fi
done
# Debian's emscripten finds its Node modules there; Node 20's fetch breaks its loader for files,
# and the test emulator that emcmake sets up passes a flag Node 20 refuses.
export NODE_PATH=/usr/share/nodejs
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
if [[ ! -f $build/CMakeCache.txt ]]; then
  emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch"
fi
cmake --build "$build"
echo "web build: $build/site"
