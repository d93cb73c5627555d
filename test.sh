#!/usr/bin/env bash
# Runs every test: installs what is missing, configures and builds the
# headless preset (build/headless) and runs ctest on it, then builds the
# browser version (build/web) and runs its tests in headless Chromium.
# Arguments go to ctest (./test.sh -R Preferences); with arguments the browser
# tests are left out, as they are with TP_SKIP_WEB=1. --help shows the
# script's usage, then ctest's, and builds nothing. CMAKE_BUILD_PARALLEL_LEVEL
# limits the build's jobs and ctest's.
set -euo pipefail
cd "$(dirname "$0")"

if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  cat <<'USAGE'
Usage: ./test.sh [CTEST-ARGUMENTS...]

Installs the Debian packages that are missing (.ci/packages, and
.ci/packages-web for the browser tests), builds the headless preset into
build/headless and runs ctest on it, then builds the browser version into
build/web and runs its tests in headless Chromium (backends/web/test.sh).

With arguments, they go to ctest and the browser tests are left out
(./test.sh -R Preferences, ./test.sh -L threads); TP_SKIP_WEB=1 leaves
them out too. Builds run as many jobs as there are cores and ctest eight
tests at once; CMAKE_BUILD_PARALLEL_LEVEL=2 ./test.sh runs two of each.
ctest's own options follow.

USAGE
  if command -v ctest >/dev/null; then exec ctest --help; fi
  echo "(ctest is not installed yet; ./test.sh installs cmake, which brings it)"
  exit 0
fi

web=1
if [ $# -gt 0 ] || [ "${TP_SKIP_WEB:-0}" = 1 ]; then web=0; fi

packages=$(grep -hv '^#' .ci/packages)
if [ "$web" = 1 ]; then packages="$packages $(grep -hv '^#' .ci/packages-web)"; fi
# shellcheck disable=SC2086
bash .ci/install-missing.sh $packages
if [ "$web" = 1 ] && ! command -v npm >/dev/null; then bash .ci/install-missing.sh npm; fi

# Tests play no sound: OpenAL Soft's null output wherever one opens a device.
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}

# cmake --build takes its job count from CMAKE_BUILD_PARALLEL_LEVEL itself;
# ctest is given the same, ahead of the arguments so that theirs wins.
jobs=()
if [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then jobs=(-j "$CMAKE_BUILD_PARALLEL_LEVEL"); fi
# TP_PRESET picks another configure/build/test preset of the same folder
# (CI uses ci-headless: the same build with warnings as errors and ccache).
preset=${TP_PRESET:-headless}
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" "${jobs[@]}" "$@"

if [ "$web" = 1 ]; then
  echo "::: browser"
  bash backends/web/test.sh
fi
