#!/usr/bin/env bash
# Runs every test: installs what is missing, configures and builds the
# headless preset (build/headless), then runs ctest on it.
set -euo pipefail
cd "$(dirname "$0")"

bash .ci/install-missing.sh $(grep -v '^#' .ci/packages)
cmake --preset headless
cmake --build --preset headless
ctest --preset headless "$@"
