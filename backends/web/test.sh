#!/usr/bin/env bash
# Builds the browser build and runs its end-to-end test (tests/web) in
# headless Chromium. Exit status: the test's (0 when every check passed).
# Needs: emscripten, chromium, nodejs with npm (playwright-core comes from
# npm into tests/web/node_modules; no browser is downloaded).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TP_WEB_BUILD:-$root/build/web}
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "test.sh: $tool is missing (apt-get install nodejs npm)" >&2; exit 1; }
done
[ -x "${TP_CHROMIUM:-/usr/bin/chromium}" ] || { echo "test.sh: no ${TP_CHROMIUM:-/usr/bin/chromium} (apt-get install chromium)" >&2; exit 1; }

"$root/backends/web/build.sh"

cd "$root/tests/web"
if [ ! -d node_modules/playwright-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  # Chromium is Debian's: playwright-core never fetches a browser of its own.
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
exec node e2e.mjs "$build/site"
