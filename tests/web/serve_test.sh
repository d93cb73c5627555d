#!/usr/bin/env bash
# backends/web/serve.sh as a user meets it: with its default port taken it
# says so and serves on the next free one; with a port chosen by PORT= that
# is taken it refuses, naming PORT=; and what it serves carries the types,
# encodings and caching the page and its service worker rely on.
# Exit status 0 when every check passed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
serve="$here/../../backends/web/serve.sh"
work=$(mktemp -d)
pids=()
cleanup() {
  # The children too: a backgrounded function is a subshell whose python
  # would otherwise hold the port, and the caller's output, for minutes.
  for pid in "${pids[@]}"; do pkill -P "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() {  # check CONDITION-STATUS WHAT [DETAIL]
  if [ "$1" = 0 ]; then echo "ok   $2"; else echo "FAIL $2${3:+ ($3)}"; failures=$((failures + 1)); fi
}

# A finished build as serve.sh expects it (TP_WEB_BUILD/site).
site="$work/build/site"
mkdir -p "$site"
echo '<!doctype html><title>t</title>' > "$site/index.html"
head -c 3000 /dev/zero > "$site/toothpaste.wasm"
gzip -9 -k "$site/toothpaste.wasm"
echo 'self.addEventListener("fetch", () => {});' > "$site/sw.js"
echo '{"name": "t"}' > "$site/manifest.webmanifest"
echo 'secret' > "$work/outside.txt"

# Holds a port as another program would; prints nothing.
hold() { exec python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(); print("held", flush=True); time.sleep(600)' "$1"; }
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# Waits for serve.sh's "open http://..." line in a log; prints the address.
address() {
  for _ in $(seq 100); do
    url=$(sed -n 's|^serve.sh: open \(http://[^ ]*\) .*|\1|p' "$1")
    [ -n "$url" ] && { echo "$url"; return 0; }
    sleep 0.1
  done
  return 1
}

# 1. The default port taken: the next free one, said on the way.
if python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 8080))' 2>/dev/null; then
  hold 8080 > "$work/held" & pids+=($!)
  for _ in $(seq 50); do [ -s "$work/held" ] && break; sleep 0.1; done
fi
TP_SERVE_QUIET=1 TP_WEB_BUILD="$work/build" env -u PORT bash "$serve" > "$work/default.out" 2>&1 & pids+=($!)
url=$(address "$work/default.out") || url=""
grep -q "port 8080 is in use" "$work/default.out"
check $? "a taken default port is reported" "$(head -3 "$work/default.out")"
[ -n "$url" ] && [ "$url" != "http://127.0.0.1:8080/" ]
check $? "and the next free port is served" "${url:-no address}"

# 2. A port the user chose, taken: refused, naming PORT=.
port=$(free_port)
hold "$port" > "$work/held2" & pids+=($!)
for _ in $(seq 50); do [ -s "$work/held2" ] && break; sleep 0.1; done
TP_WEB_BUILD="$work/build" PORT="$port" timeout 10 bash "$serve" > "$work/fixed.out" 2>&1
status=$?
[ "$status" = 1 ] && grep -q "port $port is in use; PORT=" "$work/fixed.out"
check $? "a taken PORT= is refused, naming PORT=" "status $status: $(cat "$work/fixed.out")"
! grep -q "Traceback" "$work/default.out" "$work/fixed.out"
check $? "no Python traceback"

# 3. What is served (on the server of case 1).
if [ -n "$url" ]; then
  python3 - "$url" "$site" > "$work/http.out" 2>&1 <<'PY'
import gzip, sys, urllib.error, urllib.request
url, site = sys.argv[1], sys.argv[2]
failed = 0
def get(path, gz=False):
    req = urllib.request.Request(url + path, headers={"Accept-Encoding": "gzip"} if gz else {})
    try:
        with urllib.request.urlopen(req) as r:
            return r.status, r.headers, r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, b""
def check(ok, what, detail=""):
    global failed
    print(("ok   " if ok else "FAIL ") + what + ("" if ok else " (%s)" % detail))
    failed += not ok
s, h, body = get("")
check(s == 200 and h["Content-Type"].startswith("text/html") and h["Cache-Control"] == "no-cache",
      "the page: HTML, revalidated on every visit", dict(h))
s, h, body = get("toothpaste.wasm?v=1234", gz=True)
raw = open(site + "/toothpaste.wasm", "rb").read()
check(s == 200 and h["Content-Type"] == "application/wasm" and h["Content-Encoding"] == "gzip"
      and gzip.decompress(body) == raw and h["Vary"] == "Accept-Encoding",
      "WebAssembly: its type, the precompressed copy to a browser that takes gzip", dict(h))
check("immutable" in h["Cache-Control"] and "max-age=31536000" in h["Cache-Control"],
      "a versioned request is cached for a year", h["Cache-Control"])
s, h, body = get("toothpaste.wasm")
check(s == 200 and h["Content-Encoding"] is None and body == raw and h["Cache-Control"] == "no-cache",
      "without gzip the file itself; unversioned, revalidated", dict(h))
s, h, body = get("sw.js")
check(s == 200 and h["Content-Type"].startswith("text/javascript") and h["Service-Worker-Allowed"] == "/"
      and h["Cache-Control"] == "no-cache", "the service worker: script type, scope of the folder, revalidated", dict(h))
s, h, body = get("manifest.webmanifest")
check(s == 200 and h["Content-Type"] == "application/manifest+json", "the manifest's type", dict(h))
check(get("missing.js")[0] == 404, "a missing file is 404")
s, h, body = get("../outside.txt")
check(b"secret" not in body, "nothing outside the folder", s)
s, h, body = get("%2e%2e/outside.txt")
check(b"secret" not in body, "nothing outside the folder, escaped", s)
sys.exit(1 if failed else 0)
PY
  check $? "served files (below)"
  cat "$work/http.out"
fi

echo "serve_test: $([ $failures = 0 ] && echo "all checks passed" || echo "$failures checks failed")"
[ $failures = 0 ]
