#!/usr/bin/env bash
# Runs the benchmarks side by side with their peers and writes the figures
# into docs/performance.md (the block between the "figures" markers) and the save
# store's figures into persistence/README.md, so both always show the same run.
#
#   bench/figures.sh              build the headless preset, run, rewrite both
#   bench/figures.sh --print      run and print the tables, change no file
#   bench/figures.sh --from DIR   rewrite both from the results a run kept in DIR
#
# Every benchmark binary runs pinned to one core (taskset), PROCESSES times,
# each with REPETITIONS repetitions; a figure is the median over the
# processes of each process's median. Settings (environment):
#   TP_BENCH_CORE         the core to pin to (default: the last one)
#   TP_BENCH_PROCESSES    default 3
#   TP_BENCH_REPETITIONS  default 5
#   TP_BENCH_KEEP         a folder to keep the results in (Google Benchmark's JSON)
# The machine should be otherwise idle; on a busy one expect a few percent of
# noise, more for the disk writes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/headless
core=${TP_BENCH_CORE:-$(($(nproc) - 1))}
processes=${TP_BENCH_PROCESSES:-3}
repetitions=${TP_BENCH_REPETITIONS:-5}
print_only=0
from=""
case "${1:-}" in
  --print) print_only=1 ;;
  --from) from=${2:?figures.sh: --from needs the folder of a kept run} ;;
  "") ;;
  *) echo "usage: bench/figures.sh [--print | --from DIR]" >&2; exit 2 ;;
esac

for tool in taskset python3 cmake; do
  command -v "$tool" >/dev/null || { echo "figures.sh: $tool is missing" >&2; exit 1; }
done
cd "$root"
if [ -n "$from" ]; then
  out=$from
else
cmake --preset headless >/dev/null
targets="tp_bench persistence_bench"
# grep reads the whole list: one that stops at the match fails the pipe (pipefail).
if cmake --build --preset headless --target help | grep '^gl_bench:' >/dev/null; then targets="$targets gl_bench"; fi
# shellcheck disable=SC2086
cmake --build --preset headless --target $targets >/dev/null

if [ -n "${TP_BENCH_KEEP:-}" ]; then
  out=$TP_BENCH_KEEP
  mkdir -p "$out"
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
run() {  # name binary
  local name=$1 binary=$2
  [ -x "$binary" ] || return 0
  for p in $(seq 1 "$processes"); do
    echo "figures.sh: $(date +%T) $name, process $p of $processes on core $core" >&2
    taskset -c "$core" "$binary" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
      --benchmark_format=json --benchmark_out="$out/$name-$p.json" --benchmark_out_format=json >/dev/null
  done
}
run tp "$build/bench/tp_bench"
run persistence "$build/bench/persistence/persistence_bench"
# Pinned to one core, llvmpipe's own rasteriser threads would only take turns
# with the one that submits: it rasterises on the calling thread instead. The
# renderer picks no multisampling on a software rasteriser by itself.
LP_NUM_THREADS=0 run gl "$build/bench/gl_bench"
fi

python3 - "$out" "$root" "$print_only" "$core" "$processes" "$repetitions" <<'PY'
import glob, json, os, re, statistics, sys

out, root, print_only, core, processes, repetitions = sys.argv[1:7]

# name -> list over processes of (cpu ns, real ns, counters) medians
runs = {}
for path in sorted(glob.glob(os.path.join(out, "*.json"))):
    with open(path) as f:
        data = json.load(f)
    medians = {b["run_name"] for b in data["benchmarks"] if b.get("aggregate_name") == "median"}
    for b in data["benchmarks"]:
        # With one repetition there are no aggregates: the run itself is the median.
        if b.get("aggregate_name") != "median" and not (b.get("run_type") == "iteration" and b["run_name"] not in medians):
            continue
        # Settings in the name (a minimum time, wall time) are not part of what is measured.
        name = re.sub(r"/(min_time:[^/]*|real_time|iterations:[^/]*)", "", b["run_name"])
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        counters = {k: v for k, v in b.items() if isinstance(v, (int, float)) and k not in (
            "real_time", "cpu_time", "iterations", "repetitions", "repetition_index", "threads", "family_index",
            "per_family_instance_index")}
        runs.setdefault(name, []).append((b["cpu_time"] * scale, b["real_time"] * scale, counters))

def has(name):
    return name in runs

def ns(name, real=False):
    return statistics.median(r[1] if real else r[0] for r in runs[name])

def counter(name, key):
    return statistics.median(r[2][key] for r in runs[name] if key in r[2])

def fmt(t):
    if t < 10: return f"{t:.2f} ns"
    if t < 1e3: return f"{t:.3g} ns"
    if t < 1e6: return f"{t / 1e3:.3g} us"
    if t < 1e9: return f"{t / 1e6:.3g} ms"
    return f"{t / 1e9:.3g} s"

def t(name, real=False):
    return fmt(ns(name, real)) if has(name) else "n/a"

def ratio(peer, ours, real=False):
    if not (has(peer) and has(ours)): return "n/a"
    return f"{ns(peer, real) / ns(ours, real):.2f}x"

lines = []
w = lines.append
w(f"Pinned to core {core}; each figure is the median of {processes} processes, each the median of "
  f"{repetitions} repetitions (CPU time; the disk writes and the finished GPU frame in wall time). "
  "A ratio is the peer's time divided by ours: above 1, ours is faster.")
w("")
w("Signal bus (`tp_bench`, `bench/signal_bench.cpp`): each handler a member function of its own receiver "
  "unless the case says otherwise; every side is set up before its timed loop, builds the payload in each "
  "iteration and tears down after it, alike; where handlers take the payload by reference, no side copies "
  "it per handler. EnTT's headers are in `bench/third_party/entt/` (MIT).")
w("")
w("| case | `SignalBus::Fire` | EnTT `dispatcher::trigger` | `entt::sigh::publish` | Boost.Signals2 | dispatcher / bus | sigh / bus |")
w("|---|---|---|---|---|---|---|")
def row(label, bus, dispatcher, sigh="", boost=""):
    w(f"| {label} | {t(bus)} | {t(dispatcher)} | {t(sigh) if sigh else ''} | {t(boost) if boost else ''} | "
      f"{ratio(dispatcher, bus)} | {ratio(sigh, bus) if sigh else ''} |")
for label, payload, handlers in [("1 handler, one 32-bit field", "Count", 1),
                                 ("1 handler, three fields (bool, int, bool)", "Finish", 1),
                                 ("10 handlers, one field", "Count", 10),
                                 ("10 handlers, three fields", "Finish", 10)]:
    n = lambda kind: f"BM_{kind}<{payload}>/handlers:{handlers}"
    row(label, n('Bus'), n('EnttDispatcher'), n('EnttSigh'), n('BoostSignals2'))
for chars in (4, 35):
    row(f"10 handlers by reference, a payload holding a `std::string` of {chars} characters",
        f"BM_BusNamed/chars:{chars}", f"BM_EnttDispatcherNamed/chars:{chars}", f"BM_EnttSighNamed/chars:{chars}")
row("10 closures holding state (EnTT: a free function bound to its state)", "BM_BusClosures",
    "BM_EnttDispatcherClosures", "BM_EnttSighClosures")
row("subscribe + fire + clear (one field)", "BM_BusChurn", "BM_EnttDispatcherChurn", boost="BM_BoostSignals2Churn")
row("the same, the type numbered last of 1,000 payload types", "BM_BusChurnManyTypes", "BM_EnttDispatcherChurnManyTypes")
w("")
w("Typed save store (`persistence_bench`), every section holding N entries; the peers are "
  "`std::unordered_map` of the same ids and, for the fill and delete, a sorted vector of (id, value). "
  "Each side visits the same ids in the same order (in order, or shuffled with one seed); every container "
  "is made before the timed loop, and for the fill made and destroyed with the timing paused on every side:")
w("")
store = []
store.append("| N | Get, in order / shuffled | hash map find | hash map / Get | Save of an existing id, in order / shuffled | "
             "hash map | hash map / Save |")
store.append("|---|---|---|---|---|---|---|")
def pair(kind, n):
    return f"{t(f'BM_{kind}/{n}/shuffled:0')} / {t(f'BM_{kind}/{n}/shuffled:1')}"
def pair_ratio(peer, ours, n):
    return f"{ratio(f'BM_{peer}/{n}/shuffled:0', f'BM_{ours}/{n}/shuffled:0')} / " \
           f"{ratio(f'BM_{peer}/{n}/shuffled:1', f'BM_{ours}/{n}/shuffled:1')}"
for n in (10, 1000, 10000, 60000):
    store.append(f"| {n:,} | {pair('GetInt', n)} | {pair('HashMapGet', n)} | {pair_ratio('HashMapGet', 'GetInt', n)} | "
                 f"{pair('SaveInt', n)} | {pair('HashMapSave', n)} | {pair_ratio('HashMapSave', 'SaveInt', n)} |")
store.append("")
store.append("| N | filling a section with N new ids | hash map | sorted vector | sorted vector / fill | "
             "delete an id and save it again (shuffled) | hash map | sorted vector | sorted vector / store | "
             "encode the file | write the file to disk |")
store.append("|---|---|---|---|---|---|---|---|---|---|---|")
for n in (10, 1000, 10000, 60000):
    encode = f"BM_EncodeFile/{n}"
    size = ""
    if has(encode):
        kib = counter(encode, "file_bytes") / 1024
        size = f" ({kib / 1024:.3g} MiB)" if kib >= 1024 else f" ({kib:.3g} KiB)"
    d = f"/{n}/shuffled:1"
    store.append(f"| {n:,} | {t(f'BM_FillNewIds/{n}')} | {t(f'BM_HashMapFill/{n}')} | {t(f'BM_SortedVectorFill/{n}')} | "
                 f"{ratio(f'BM_SortedVectorFill/{n}', f'BM_FillNewIds/{n}')} | {t('BM_DeleteAndSaveAgain' + d)} | "
                 f"{t('BM_HashMapDeleteAndSaveAgain' + d)} | {t('BM_SortedVectorDeleteAndSaveAgain' + d)} | "
                 f"{ratio('BM_SortedVectorDeleteAndSaveAgain' + d, 'BM_DeleteAndSaveAgain' + d)} | {t(encode)}{size} | "
                 f"{t(f'BM_WriteFileToDisk/{n}', real=True)} |")
lines.extend(store)
w("")
w("The game (`tp_bench`):")
w("")
w("| what | figure |")
w("|---|---|")
if has("BM_LevelFrameInPlay"):
    w(f"| one headless frame of level 1 in play (all hooks, contacts, routines, tweens) | {t('BM_LevelFrameInPlay')}, "
      f"{counter('BM_LevelFrameInPlay', 'allocs_per_frame'):g} allocations a frame |")
scaled = [f"BM_LevelFrameScaled/times:{n}" for n in (1, 10, 100)]
if all(has(c) for c in scaled):
    w("| the same frame in level 1 as it is, 10 and 100 times as long (114 / 1,140 / 11,400 teeth; "
      "the still teeth out of the per-frame work: their idle sparkles out of the Update calls, their volumes "
      "gathered again only when a change touches one) | " + " / ".join(t(c) for c in scaled) +
      f" ({ns(scaled[2]) / ns(scaled[0]):.1f}x the 1x frame at 100x), "
      + " / ".join(f"{counter(c, 'allocs_per_frame'):.2g}" for c in scaled) + " allocations a frame |")
name = "BM_AutoplayFrames"
if has(name):
    per = ns(name)
    w(f"| the bot playing level after level, nothing drawn (`--autoplay` without a window) | "
      f"{1e9 / per / 1000:.3g} thousand frames a second ({fmt(per)} a frame) |")
contacts = [f"ContactsPerFrame/{n}" for n in (100, 1000, 10000)]
if all(has(c) for c in contacts):
    w("| trigger contacts, 100 / 1,000 / 10,000 volumes all moving every step | "
      + " / ".join(t(c) for c in contacts) + " a step |")
if has("BM_InjectAndStartComponent"):
    w(f"| inject and start one component with 4 `In` points and 1 `Get` | {t('BM_InjectAndStartComponent')} |")
if has("BM_FrameWithOverlay"):
    w(f"| frame-rate overlay, one frame | {t('BM_FrameWithOverlay')} |")
if has("BM_ToKMBIntoBuffer"):
    w(f"| `StringUtils::ToKMB` into a buffer / as a string | {t('BM_ToKMBIntoBuffer')} / {t('BM_ToKMBString')} |")
if has("BM_MakeEverySound"):
    w(f"| making every sound of the content at start-up | {t('BM_MakeEverySound')} |")
# The submission alone is not a figure on a software rasteriser, which
# rasterises while it takes the draws: the frame until drawn is, with the
# draw calls and the multisampling the submission benchmark counted.
submit, finished = "BM_RenderLevelFrameSubmit", "BM_RenderLevelFrameFinished"
if has(finished):
    calls = ""
    if has(submit):
        samples = counter(submit, "msaa")
        calls = (f" ({counter(submit, 'draw_calls'):g} mesh and {counter(submit, 'flat_draw_calls'):g} flat draw calls, "
                 + (f"{samples:g}x multisampling)" if samples > 1 else "no multisampling)"))
    w(f"| one rendered frame of level 1 offscreen, 540x960, until drawn, on Mesa's llvmpipe rasterising on the one "
      f"core (`gl_bench`) | {t(finished, real=True)}{calls} |")

block = "\n".join(lines)
store_block = "\n".join(store)
if print_only == "1":
    print(block)
    sys.exit(0)

def replace(path, begin, end, text):
    with open(path) as f:
        s = f.read()
    pattern = re.compile(re.escape(begin) + r".*?" + re.escape(end), re.S)
    if not pattern.search(s):
        sys.exit(f"figures.sh: {path} has no {begin} ... {end} block")
    s = pattern.sub(lambda m: begin + "\n" + text + "\n" + end, s)
    with open(path, "w") as f:
        f.write(s)

replace(os.path.join(root, "docs/performance.md"), "<!-- figures: written by bench/figures.sh -->", "<!-- end of figures -->", block)
replace(os.path.join(root, "persistence/README.md"), "<!-- store figures: written by bench/figures.sh -->",
        "<!-- end of store figures -->", store_block)
print("figures.sh: docs/performance.md and persistence/README.md rewritten", file=sys.stderr)
PY
