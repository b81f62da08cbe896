#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need, and only when one is
# missing, so a machine that has them all is left alone and needs no network. Packages named
# as arguments are installed along with them (scripts/portable-check.sh adds its own).
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  libcli11-dev libtomlplusplus-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev
  qt6-base-dev qt6-charts-dev qt6-svg-dev libgl-dev
  # Qt Charts needs the OpenGL modules' CMake files, which its package does not pull in.
  libqt6opengl6-dev
  libopenmpi-dev openmpi-bin
  fonts-ipafont-gothic fonts-liberation fonts-lato
  xvfb xauth
  # The Python module (pybind11, Debian's Python and numpy), its tests, examples and pip install.
  pybind11-dev python3-dev python3-numpy python3-pandas python3-pytest python3-venv
  python3-setuptools python3-wheel python3-matplotlib python3-build
  # The golden check reads the figures' pixels.
  python3-pil
  # The citation checked against its format's rules; git tells the build its commit.
  python3-yaml python3-jsonschema git
  # The Debian package made and checked (dpkg-shlibdeps, lintian, the desktop entry), its manual
  # pages read, and the zsh completion completed.
  dpkg-dev lintian desktop-file-utils man-db zsh
  # The example notebook executed headless (nbconvert, a kernel, the widgets a notebook may
  # have), and the type checker that the stubs are tested with.
  jupyter-nbconvert python3-ipykernel python3-ipywidgets python3-mypy
  # The documentation site: Sphinx, Markdown pages through MyST, the furo theme.
  python3-sphinx python3-myst-parser furo
  # The page: its WebAssembly build, Node for its checks and headless Chromium for its tests.
  emscripten nodejs chromium
  "$@"
)
# npm comes with some builds of Node; Debian's own is a package of its own.
if ! command -v npm >/dev/null; then packages+=(npm); fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}" >&2
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
