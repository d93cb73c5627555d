#!/usr/bin/env bash
# Builds the fuzz targets in BUILD_DIR (configuring it as the fuzz preset
# does, with clang, if it is not configured yet; the sanitize preset's build
# has them too) and runs each for SECONDS (default 60) over a copy of its
# committed corpus, so the corpus in the tree stays as it is:
#
#   save_loader_fuzz     the save file loader and encoder (persistence/)
#   preferences_fuzz     the preferences file reader and writer
#   content_loader_fuzz  the content loader: scenes, prefabs, assets, manifest
#   replay_fuzz          the reader of recorded level runs, files and links
#
# Exits non-zero when a fuzzer finds a crash, a sanitizer finding or a leak;
# the input that caused it is left in BUILD_DIR as crash-* (or leak-*, ...).
#
#   fuzz/run.sh build/fuzz 60
#   fuzz/run.sh build/fuzz 60 preferences_fuzz    # one target only
set -euo pipefail

build_dir=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS] [TARGET...]}
seconds=${2:-60}
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(save_loader_fuzz preferences_fuzz content_loader_fuzz replay_fuzz)
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTP_BUILD_FUZZ=ON -DTP_BUILD_TESTS=OFF -DTP_BUILD_BENCH=OFF
fi
cmake --build "$build_dir" --target "${targets[@]}"

# The largest input each target is given: a little above its biggest seed.
max_len() {
  case $1 in
    save_loader_fuzz) echo 8192 ;;
    preferences_fuzz) echo 4096 ;;
    replay_fuzz) echo 8192 ;;
    *) echo 16384 ;;
  esac
}

for target in "${targets[@]}"; do
  fuzzer=$(find "$build_dir" -type f -name "$target" -perm -u+x | head -n 1)
  [ -n "$fuzzer" ] || { echo "$target was not built in $build_dir" >&2; exit 1; }
  corpus=${target%_fuzz}
  work="$build_dir/corpus-run/$corpus"
  rm -rf "$work"
  mkdir -p "$work"
  cp "$here"/corpus/"$corpus"/* "$work"/
  echo "::: $target for ${seconds} s"
  "$fuzzer" -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build_dir/" -print_final_stats=1 "$work"
done
