#!/usr/bin/env bash
# Plays the game: installs what is missing, builds the headless preset and
# runs it. There is no window backend yet, so this runs the game headless for
# 600 frames (10 s of game time) and prints its trace, one JSON object per
# line. Extra arguments go to the runner and win over these (./play.sh
# --frames 120; see ./play.sh --help). Build output goes to stderr, so
# standard output carries only the trace.
set -euo pipefail
cd "$(dirname "$0")"

bash .ci/install-missing.sh $(grep -v "^#" .ci/packages) >&2
cmake --preset headless >&2
cmake --build --preset headless --target toothpaste >&2
echo "play.sh: no window yet; running the game headless for 600 frames with --trace" >&2
exec build/headless/app/toothpaste --headless --trace --frames 600 "$@"
