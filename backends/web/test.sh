#!/usr/bin/env bash
# Builds the browser build and runs its tests (tests/web): a second link
# makes the same site (tests/web/reproducible_test.sh), the standard
# library completions, the page's strtod and the engine's error handling as
# compiled for the browser, under node; then the end-to-end test, the
# recordings across hosts (with the headless build's runner) and the sound
# test in headless Chromium; with TP_LIGHTHOUSE=1, Lighthouse's mobile run
# (tests/web/lighthouse.sh) after them.
# Exit status 0 when all passed.
# Needs: emscripten, chromium, nodejs with npm (playwright-core comes from
# npm into tests/web/node_modules; no browser is downloaded).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TP_WEB_BUILD:-$root/build/web}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "test.sh: $tool is missing (apt-get install --no-install-recommends nodejs npm)" >&2; exit 1; }
done
[ -x "${TP_CHROMIUM:-/usr/bin/chromium}" ] || { echo "test.sh: no ${TP_CHROMIUM:-/usr/bin/chromium} (apt-get install --no-install-recommends chromium)" >&2; exit 1; }

"$root/backends/web/build.sh"
# Before anything reads the site: the same sources make the same files.
bash "$root/tests/web/reproducible_test.sh" "$build"
cmake --build "$build" --target web_compat_test web_strtod_test web_engine_errors_test
node --no-experimental-fetch "$build/backends/web/web_compat_test.js"
node --no-experimental-fetch "$build/backends/web/web_strtod_test.js"
node --no-experimental-fetch "$build/backends/web/web_engine_errors_test.js"

cd "$root/tests/web"
if [ ! -d node_modules/playwright-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  # Chromium is Debian's: playwright-core never fetches a browser of its own.
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
bash "$root/tests/web/serve_test.sh"
node e2e.mjs "$build/site"
node a11y.mjs "$build/site"
# Recordings across hosts need the native runner beside the page (CI runs
# them as a stage of their own once both builds are done: TP_SKIP_REPLAYS=1).
# The app's runner is named after the product, as the page's files are.
runner=${TP_RUNNER:-$root/build/headless/app/$(cat "$build/product.txt")}
if [ "${TP_SKIP_REPLAYS:-0}" = 1 ]; then
  :
elif [ -x "$runner" ]; then
  TP_RUNNER=$runner node replay.mjs "$build/site"
else
  echo "test.sh: replay.mjs skipped: no native runner at $runner (build the headless preset first)" >&2
fi
node audio.mjs "$build/site"
# Lighthouse's mobile run, only when asked: a measuring tool CI does not install.
if [ "${TP_LIGHTHOUSE:-0}" = 1 ]; then bash "$root/tests/web/lighthouse.sh" "$build/site"; fi
