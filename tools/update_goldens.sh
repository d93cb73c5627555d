#!/usr/bin/env bash
# Draws the golden images of tests/golden/ anew from the current content and
# code (offscreen, on Mesa's software rasteriser), for a change that is meant
# to alter the pictures. Look at every picture before committing them:
#   git status tests/golden && git diff --stat tests/golden
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset headless >/dev/null
cmake --build --preset headless --target gl_tests
TP_UPDATE_GOLDENS=1 build/headless/tests/gl_tests --gtest_filter='Golden.*' --gtest_brief=1
build/headless/tests/gl_tests --gtest_filter='Golden.*' --gtest_brief=1
echo "update_goldens.sh: tests/golden/ holds the new pictures"
