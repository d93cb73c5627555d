#!/usr/bin/env bash
# The same commit makes the same site: links the page again in BUILD_DIR
# (emscripten's file packager draws a new random id on every link) and
# compares every file of the site, and its version, with the first build's.
#
#   tests/web/reproducible_test.sh build/web
set -euo pipefail
build=${1:?usage: tests/web/reproducible_test.sh BUILD_DIR}
# emscripten's tools need node's modules from Debian (acorn, ...).
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
site=$build/site
[ -f "$site/version.txt" ] || { echo "reproducible_test.sh: no site in $site (build it first)" >&2; exit 1; }
first=$(mktemp -d)
trap 'rm -rf "$first" "$first.log"' EXIT
cp -a "$site/." "$first/"
# The link's outputs go, so the page is linked and the site made again.
rm -f "$build"/page/*.js "$build"/page/*.wasm "$build"/page/*.data
if ! cmake --build "$build" --target web_site >"$first.log" 2>&1; then
  cat "$first.log" >&2
  echo "reproducible_test.sh: the second build failed" >&2
  exit 1
fi
if ! diff -rq "$first" "$site"; then
  echo "reproducible_test.sh: a second build of the same sources made different files (above); versions $(cat "$first/version.txt") and $(cat "$site/version.txt")" >&2
  exit 1
fi
echo "reproducible_test.sh: a second build made the same $(find "$site" -type f | wc -l) files, version $(cat "$site/version.txt")"
