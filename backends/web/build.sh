#!/usr/bin/env bash
# Builds the game for the browser into build/web (the page in build/web/site).
# Needs Debian's emscripten (3.1.6) and the header packages of the game.
# Arguments go to the configure step (-DCMAKE_BUILD_TYPE=Debug, ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TP_WEB_BUILD:-$root/build/web}
# emscripten's tools need node's modules from Debian (acorn, ...).
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
for tool in emcmake emcc cmake ninja; do
  command -v "$tool" >/dev/null || { echo "build.sh: $tool is missing (apt-get install --no-install-recommends emscripten cmake ninja-build)" >&2; exit 1; }
done
emcmake cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" "$@" >/dev/null
cmake --build "$build" --target toothpaste_site
echo "build.sh: the page is in $build/site"
