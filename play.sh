#!/usr/bin/env bash
# Plays the game: installs what is missing, builds the headless preset (which
# includes the window backend when GLFW, OpenGL ES and EGL are there) and runs
# it. With a display (DISPLAY or WAYLAND_DISPLAY set) the game opens in a
# window until it is closed. Without one it runs headless for 600 frames
# (10 s of game time) and prints its trace, one JSON object per line.
# Extra arguments go to the runner and win over these (./play.sh --frames 120;
# see ./play.sh --help). Build output goes to stderr, so standard output
# carries only the trace.
set -euo pipefail
cd "$(dirname "$0")"

bash .ci/install-missing.sh $(grep -v "^#" .ci/packages) >&2
cmake --preset headless >&2
cmake --build --preset headless --target toothpaste >&2
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "play.sh: opening the game in a window (drag to steer, Ctrl+Q quits)" >&2
  exec build/headless/app/toothpaste "$@"
fi
echo "play.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); running the game headless with --trace (600 frames unless --frames says otherwise)" >&2
exec build/headless/app/toothpaste --headless --trace --frames 600 "$@"
