#!/usr/bin/env bash
# Plays the game: installs what is missing, builds the headless preset (which
# includes the window backend when GLFW, OpenGL ES and EGL are there) and runs
# it. With a display (DISPLAY or WAYLAND_DISPLAY set) the game opens in a
# window until it is closed. Without one, the bot plays a few levels headless
# (in a fresh data folder, so the saved game is not touched) and prints a line
# per level, then says how to play for real.
# Arguments go to the runner as they are, with nothing of the above added
# but --headless when there is no display (./play.sh --autoplay --levels 3).
# --help shows the script's usage (then the runner's options, once built) and
# builds nothing. Build output goes to stderr, so standard output carries
# only what the runner prints.
# TP_RUNNER=PATH runs that runner instead of installing and building (the
# script's own test does).
set -euo pipefail
cd "$(dirname "$0")"

kDemoLevels=3
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  cat <<USAGE
Usage: ./play.sh [RUNNER-OPTIONS...]

Installs the Debian packages that are missing (.ci/packages), builds the
runner into build/headless and plays the game: in a window when a display is
set (DISPLAY or WAYLAND_DISPLAY; drag to steer, Ctrl+Q quits), else the bot
plays $kDemoLevels levels headless in a throw-away data folder and prints a line each.

Options go to the runner as they are (--headless is added without a
display): ./play.sh --autoplay --levels 3, ./play.sh --scene 2 --mute.
Builds run as many jobs as there are cores; CMAKE_BUILD_PARALLEL_LEVEL=2
./play.sh runs two.
USAGE
  built=${TP_RUNNER:-build/headless/app/toothpaste}
  if [ -x "$built" ]; then
    printf "\nThe runner's options (%s --help):\n\n" "$built"
    exec "$built" --help
  fi
  echo
  echo "The runner's options: build/headless/app/toothpaste --help, once ./play.sh has built it."
  exit 0
fi
runner=${TP_RUNNER:-}
if [ -z "$runner" ]; then
  # shellcheck disable=SC2046
  bash .ci/install-missing.sh $(grep -v "^#" .ci/packages) >&2
  cmake --preset headless >&2
  cmake --build --preset headless --target toothpaste >&2
  runner=build/headless/app/toothpaste
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "play.sh: opening the game in a window (drag to steer, Ctrl+Q quits)" >&2
  exec "$runner" "$@"
fi
if [ $# -gt 0 ]; then
  exec "$runner" --headless "$@"
fi

echo "play.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset): the bot plays $kDemoLevels levels" >&2
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
status=0
"$runner" --headless --autoplay --levels "$kDemoLevels" --data-dir "$demo" || status=$?
cat >&2 <<EOF

play.sh: to play yourself:
  in a browser:  backends/web/serve.sh, then open the address it prints
                 (http://127.0.0.1:8080/, or the next free port)
                 (HOST=0.0.0.0 backends/web/serve.sh lets a phone on your network in)
  in a window:   ./play.sh from a desktop session (with DISPLAY or WAYLAND_DISPLAY set)
EOF
exit "$status"
