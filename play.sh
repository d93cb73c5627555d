#!/usr/bin/env bash
# Plays the game: installs what is missing, builds the headless preset and
# runs it. There is no window backend yet, so this runs the game headless for
# 600 frames (10 s of game time) and prints its trace, one JSON object per
# line. Extra arguments go to the runner (see ./play.sh --help).
set -euo pipefail
cd "$(dirname "$0")"

bash .ci/install-missing.sh $(grep -v '^#' .ci/packages)
cmake --preset headless >/dev/null
cmake --build --preset headless --target toothpaste
echo "play.sh: no window yet; running the game headless for 600 frames with --trace" >&2
exec build/headless/app/toothpaste --headless --trace --frames 600 "$@"
