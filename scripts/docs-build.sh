#!/usr/bin/env bash
# The documentation site from docs/ and the programs of a build: build/docs/html (make docs).
#
#   scripts/docs-build.sh BUILD_DIR
#
# Sphinx with every warning an error builds the pages, running every transcript and asking the
# programs for the reference as it goes; then the doctest builder runs the Python examples from
# the same read pages, and the internal links and anchors of the HTML are checked. Any failure
# ends it with a non-zero status.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: docs-build.sh BUILD_DIR}" && pwd)"
out="$build/docs"
[[ -x "$build/cli/zantrel-cli" ]] || { echo "docs-build: no zantrel-cli in $build/cli" >&2; exit 2; }
# The tutorials link into the page itself, which the site carries in page/.
[[ -f "$build/web/site/index.html" ]] || {
  echo "docs-build: no page in $build/web/site (a build with -DZANTREL_WEB=ON makes it)" >&2; exit 2; }

rm -rf "$out/html" "$out/doctrees" "$out/doctest" "$out/work"
mkdir -p "$out/work"
export ZANTREL_BUILD_DIR="$build" ZANTREL_DOCS_WORK="$out/work" PYTHONDONTWRITEBYTECODE=1
sphinx=(/usr/bin/python3 -m sphinx -W --keep-going -q -d "$out/doctrees")
"${sphinx[@]}" -b html "$root/docs" "$out/html"
cp -r "$build/web/site" "$out/html/page"
"${sphinx[@]}" -b doctest "$root/docs" "$out/doctest"
/usr/bin/python3 "$root/scripts/docs-links.py" "$out/html"
rm -rf "$out/work"
