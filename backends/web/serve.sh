#!/usr/bin/env bash
# Serves the browser build on http://127.0.0.1:8080/ (PORT= for another
# port; HOST=0.0.0.0 to let a phone on the same network in).
# Builds it first when it is missing, installing the Debian packages that
# the build needs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
site=${TP_WEB_BUILD:-$root/build/web}/site
if [ ! -f "$site/toothpaste.wasm" ]; then
  # shellcheck disable=SC2046
  bash "$root/.ci/install-missing.sh" $(grep -hv '^#' "$root/.ci/packages" "$root/.ci/packages-web") >&2
  "$root/backends/web/build.sh"
fi
host=${HOST:-127.0.0.1}
port=${PORT:-8080}
echo "serve.sh: open http://$host:$port/ (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind "$host" --directory "$site"
