#!/usr/bin/env bash
# Lighthouse's mobile run (its default form factor and simulated throttling)
# on the built page as serve.sh serves it, in Debian's headless Chromium:
# prints, for each run and as medians, the performance score, the first and
# the largest contentful paint, the total blocking time and the longest
# main-thread task, with the load average.
#
#   tests/web/lighthouse.sh [SITE]     (SITE: build/web/site by default)
#
# Optional, and run only when asked (by hand, or TP_LIGHTHOUSE=1
# backends/web/test.sh): Lighthouse is a measuring tool, not one of the
# project's packages, so CI does not install it. Install it outside the
# repository, e.g. `mkdir -p /work/lh && cd /work/lh && npm install
# lighthouse@12.2.3`, and name it with TP_LIGHTHOUSE_BIN=/work/lh/node_modules/.bin/lighthouse
# (or have `lighthouse` on PATH). Without it this says so and exits 0.
# TP_LIGHTHOUSE_RUNS: how many runs (3). TP_CHROMIUM: the browser (/usr/bin/chromium).
# The figures depend on the machine and its load: they are printed, never judged.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
site=$(cd "${1:-${TP_WEB_BUILD:-$root/build/web}/site}" && pwd)
lighthouse=${TP_LIGHTHOUSE_BIN:-$(command -v lighthouse || true)}
if [ -z "$lighthouse" ] || [ ! -x "$lighthouse" ]; then
  echo "lighthouse.sh: skipped: no Lighthouse (npm install lighthouse@12.2.3 in a folder outside the repository, then TP_LIGHTHOUSE_BIN=<folder>/node_modules/.bin/lighthouse)"
  exit 0
fi
chromium=${TP_CHROMIUM:-/usr/bin/chromium}
[ -x "$chromium" ] || { echo "lighthouse.sh: no $chromium (apt-get install --no-install-recommends chromium, or TP_CHROMIUM=)" >&2; exit 1; }
[ -f "$site/version.txt" ] || { echo "lighthouse.sh: no build in $site (run backends/web/build.sh)" >&2; exit 1; }
# SwiftShader draws WebGL without a GPU; Chromium's sandbox needs a user
# other than root.
flags="--headless=new --enable-unsafe-swiftshader"
[ "$(id -u)" = 0 ] && flags="$flags --no-sandbox"
runs=${TP_LIGHTHOUSE_RUNS:-3}

work=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
TP_SERVE_QUIET=1 python3 "$root/backends/web/serve.py" "$site" --port 0 >"$work/serve.log" 2>&1 &
server=$!
url=""
for _ in $(seq 100); do
  url=$(sed -n 's/.*open \(http:[^ ]*\).*/\1/p' "$work/serve.log" | head -n 1)
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "lighthouse.sh: serve.py did not start: $(cat "$work/serve.log")" >&2; exit 1; }

echo "lighthouse.sh: $("$lighthouse" --version) on $url, $runs runs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq "$runs"); do
  CHROME_PATH=$chromium "$lighthouse" "$url" --quiet --only-categories=performance \
    --chrome-flags="$flags" --output=json --output-path="$work/run$i.json" >"$work/run$i.log" 2>&1 ||
    { echo "lighthouse.sh: run $i failed:" >&2; tail -n 20 "$work/run$i.log" >&2; exit 1; }
done
node - "$work" "$runs" <<'EOF'
const { readFileSync } = require("node:fs");
const { loadavg } = require("node:os");
const [work, runs] = process.argv.slice(2);
const rows = [];
for (let i = 1; i <= Number(runs); i++) {
  const report = JSON.parse(readFileSync(`${work}/run${i}.json`, "utf8"));
  const a = report.audits;
  const tasks = (a["long-tasks"] && a["long-tasks"].details && a["long-tasks"].details.items) || [];
  rows.push({
    score: report.categories.performance.score * 100,
    fcp: a["first-contentful-paint"].numericValue,
    lcp: a["largest-contentful-paint"].numericValue,
    tbt: a["total-blocking-time"].numericValue,
    longest: tasks.reduce((m, t) => Math.max(m, t.duration), 0),
    form: report.configSettings.formFactor,
  });
}
const line = (r) => `score ${r.score.toFixed(0)}, FCP ${r.fcp.toFixed(0)} ms, LCP ${r.lcp.toFixed(0)} ms, TBT ${r.tbt.toFixed(0)} ms, longest task ${r.longest.toFixed(0)} ms`;
rows.forEach((r, i) => console.log(`     run ${i + 1} (${r.form}): ${line(r)}`));
const median = (key) => rows.map((r) => r[key]).sort((x, y) => x - y)[Math.floor(rows.length / 2)];
console.log(`     median: ${line({ score: median("score"), fcp: median("fcp"), lcp: median("lcp"), tbt: median("tbt"), longest: median("longest") })}; load average ${loadavg()[0].toFixed(1)}`);
EOF
