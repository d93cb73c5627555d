#!/usr/bin/env bash
# Builds the save loader fuzz target in BUILD_DIR (configuring it with clang if needed) and
# runs it for SECONDS (default 60) under AddressSanitizer, over a copy of the committed
# corpus so the corpus in the tree stays as it is. Exits non-zero when the fuzzer finds a
# crash; the input that caused it is left in BUILD_DIR as crash-*.
#
#   fuzz/run.sh build/fuzz 60
set -euo pipefail

build_dir=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTP_BUILD_FUZZ=ON -DTP_BUILD_TESTS=OFF -DTP_BUILD_BENCH=OFF
fi
cmake --build "$build_dir" --target save_loader_fuzz

fuzzer=$(find "$build_dir" -type f -name save_loader_fuzz -perm -u+x | head -n 1)
[ -n "$fuzzer" ] || { echo "save_loader_fuzz was not built in $build_dir" >&2; exit 1; }

work="$build_dir/corpus-run/save_loader"
rm -rf "$work"
mkdir -p "$work"
cp "$here"/corpus/save_loader/* "$work"/

"$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build_dir/" -print_final_stats=1 "$work"
