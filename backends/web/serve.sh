#!/usr/bin/env bash
# Serves the browser build on http://127.0.0.1:8080/, or on the next free port
# when 8080 is taken (PORT= for a port of your own, which is then used or
# refused; HOST=0.0.0.0 to let a phone on the same network in).
# Builds it first when it is missing, installing the Debian packages that
# the build needs. The server (serve.py) sends the precompressed files the
# build writes and the headers the page's offline copy relies on.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
site=${TP_WEB_BUILD:-$root/build/web}/site
# A finished site names its version, whose folder holds the build.
if [ ! -f "$site/version.txt" ] || ! compgen -G "$site/$(cat "$site/version.txt")/*.wasm" >/dev/null; then
  # shellcheck disable=SC2046
  bash "$root/.ci/install-missing.sh" $(grep -hv '^#' "$root/.ci/packages" "$root/.ci/packages-web") >&2
  "$root/backends/web/build.sh"
fi
args=(--host "${HOST:-127.0.0.1}" --port "${PORT:-8080}")
[ -n "${PORT:-}" ] && args+=(--fixed-port)
exec python3 "$root/backends/web/serve.py" "$site" "${args[@]}"
