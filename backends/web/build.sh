#!/usr/bin/env bash
# Builds the app for the browser into build/web (the page in build/web/site).
# Needs Debian's emscripten (3.1.6) and the header packages of the app.
# Arguments go to the configure step (-DCMAKE_BUILD_TYPE=Debug, ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TP_WEB_BUILD:-$root/build/web}
# emscripten's tools need node's modules from Debian (acorn, ...).
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
for tool in emcmake emcc cmake ninja; do
  command -v "$tool" >/dev/null || { echo "build.sh: $tool is missing (apt-get install --no-install-recommends emscripten cmake ninja-build)" >&2; exit 1; }
done

# The Closure Compiler shrinks the page's script by a fifth beyond what terser
# does (33 to 26 KB gzipped). Debian has no version emscripten 3.1.6 can run,
# so npm installs the one it was made with into the build folder, once; with
# no npm (or TP_WEB_CLOSURE=0) the page is built without it, and works the
# same.
closure=""
if [ "${TP_WEB_CLOSURE:-1}" != 0 ] && command -v npm >/dev/null; then
  dir=$build/closure
  mkdir -p "$dir"
  if [ ! -x "$dir/node_modules/.bin/google-closure-compiler" ] ||
     ! cmp -s "$root/backends/web/closure/package-lock.json" "$dir/package-lock.json"; then
    cp "$root/backends/web/closure/package.json" "$root/backends/web/closure/package-lock.json" "$dir/"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >&2) ||
      echo "build.sh: could not install the Closure Compiler; the page's script is only minified by terser" >&2
  fi
  [ -x "$dir/node_modules/.bin/google-closure-compiler" ] && closure=$dir/node_modules/.bin/google-closure-compiler
elif [ "${TP_WEB_CLOSURE:-1}" != 0 ]; then
  echo "build.sh: no npm: the page's script is built without the Closure Compiler (larger, same behaviour)" >&2
fi

# A unity build (twelve files a compile, as CI's presets): the same page from
# about half the compiling.
emcmake cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=12 \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" "-DTP_WEB_CLOSURE_COMPILER=$closure" "$@" >/dev/null
cmake --build "$build" --target web_site
echo "build.sh: the page is in $build/site"
