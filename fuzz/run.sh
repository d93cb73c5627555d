#!/usr/bin/env bash
# Builds the fuzz targets in BUILD_DIR (configuring it as the fuzz preset
# does, with clang, if it is not configured yet; the sanitize preset's build
# has them too) and runs each for SECONDS (default 60) over a copy of its
# committed corpus, so the corpus in the tree stays as it is.
#
# The targets are the fuzz/NAME_fuzz.cpp files (each a CMake target of that
# name, its seeds in fuzz/corpus/NAME/, none needed); a new one is picked up
# without a change here. fuzz/run.sh --list names them.
#
# Each target's output goes to BUILD_DIR/fuzz-logs/TARGET.log; what is
# printed is one line per target (runs, coverage, corpus size), and the end of
# the log of a target that failed. TP_FUZZ_JOBS=N runs N targets at once
# (default 1: libFuzzer uses one core).
#
# Exits non-zero when a fuzzer finds a crash, a sanitizer finding or a leak;
# the input that caused it is left in BUILD_DIR as crash-* (or leak-*, ...).
#
#   fuzz/run.sh build/fuzz 60
#   fuzz/run.sh build/fuzz 60 preferences_fuzz    # one target only
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

all_targets() {
  local f
  for f in "$here"/*_fuzz.cpp; do
    [ -e "$f" ] || continue
    f=${f##*/}
    echo "${f%.cpp}"
  done
}
if [ "${1:-}" = "--list" ]; then
  all_targets
  exit 0
fi

build_dir=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS] [TARGET...] | fuzz/run.sh --list}
seconds=${2:-60}
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(all_targets)
jobs=${TP_FUZZ_JOBS:-1}
case $seconds$jobs in *[!0-9]*) echo "fuzz/run.sh: SECONDS and TP_FUZZ_JOBS are whole numbers" >&2; exit 2 ;; esac

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTP_BUILD_FUZZ=ON -DTP_BUILD_TESTS=OFF -DTP_BUILD_BENCH=OFF
fi
cmake --build "$build_dir" --target "${targets[@]}"

# The largest input each target is given: a little above its biggest seed;
# a target not named here gets the content loader's.
max_len() {
  case $1 in
    save_loader_fuzz) echo 8192 ;;
    preferences_fuzz) echo 4096 ;;
    replay_fuzz) echo 8192 ;;
    gltf_reader_fuzz) echo 32768 ;;
    *) echo 16384 ;;
  esac
}

logs="$build_dir/fuzz-logs"
mkdir -p "$logs"

# One target: its output into its log, then its line.
fuzz_one() {
  local target=$1 fuzzer corpus work log status=0
  log="$logs/$target.log"
  fuzzer=$(find "$build_dir" -type f -name "$target" -perm -u+x | head -n 1)
  if [ -z "$fuzzer" ]; then
    echo "$target: not built in $build_dir"
    return 1
  fi
  corpus=${target%_fuzz}
  work="$build_dir/corpus-run/$corpus"
  rm -rf "$work"
  mkdir -p "$work"
  if [ -d "$here/corpus/$corpus" ]; then cp "$here/corpus/$corpus"/* "$work"/ 2>/dev/null || true; fi
  "$fuzzer" -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build_dir/" -print_final_stats=1 "$work" >"$log" 2>&1 || status=$?
  # libFuzzer's last status line ("#N DONE cov: C ft: F corp: K/...") and its
  # final statistics.
  local runs cov corp
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  corp=$(grep -o 'corp: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  if [ "$status" -eq 0 ]; then
    echo "$target: ok, ${seconds} s, ${runs:-?} runs, coverage ${cov:-?}, corpus ${corp:-?} inputs (log: $log)"
  else
    # One write, so that a target running alongside does not cut into it.
    printf '%s\n%s\n' "$target: FAILED (exit $status) after ${runs:-?} runs; the end of $log:" \
      "$(tail -n 40 "$log" | sed 's/^/  /')"
  fi
  return "$status"
}

echo "::: fuzz: ${#targets[@]} targets, ${seconds} s each, $jobs at a time"
failed=0
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
