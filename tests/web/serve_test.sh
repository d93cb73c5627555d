#!/usr/bin/env bash
# backends/web/serve.sh as a user meets it: with its default port taken it
# says so and serves on the next free one; with a port chosen by PORT= that
# is taken it refuses, naming PORT=; what it serves carries the types,
# encodings and caching the page and its service worker rely on, and nothing
# from outside its folder; and one client that holds connections open cannot
# keep the page from others.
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
# The version being served and the one before, each in its folder.
mkdir "$site/cafe0123" "$site/0ld0ld00"
head -c 3000 /dev/zero > "$site/cafe0123/toothpaste.wasm"
gzip -9 -k "$site/cafe0123/toothpaste.wasm"
brotli -k "$site/cafe0123/toothpaste.wasm"
echo 'self.addEventListener("fetch", () => {});' > "$site/sw.js"
echo '{"name": "t"}' > "$site/cafe0123/manifest.webmanifest"
echo 'old' > "$site/0ld0ld00/toothpaste.js"
echo 'cafe0123' > "$site/version.txt"
echo 'secret' > "$work/outside.txt"
mkdir "$work/elsewhere"
echo 'secret' > "$work/elsewhere/inner.txt"
# Symlinks inside the folder to what is outside it: a file, a folder, and a
# precompressed copy.
ln -s "$work/outside.txt" "$site/linked.txt"
ln -s "$work/elsewhere" "$site/linked"
echo 'plain' > "$site/plain.txt"
ln -s "$work/outside.txt" "$site/plain.txt.gz"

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
def get(path, gz=False, accept=None):
    if accept is None:
        accept = "gzip" if gz else None
    req = urllib.request.Request(url + path, headers={"Accept-Encoding": accept} if accept else {})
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
s, h, body = get("cafe0123/toothpaste.wasm", gz=True)
raw = open(site + "/cafe0123/toothpaste.wasm", "rb").read()
check(s == 200 and h["Content-Type"] == "application/wasm" and h["Content-Encoding"] == "gzip"
      and gzip.decompress(body) == raw and h["Vary"] == "Accept-Encoding",
      "WebAssembly: its type, the precompressed copy to a browser that takes gzip", dict(h))
check("immutable" in h["Cache-Control"] and "max-age=31536000" in h["Cache-Control"],
      "the folder of the version being served is cached for a year", h["Cache-Control"])
# Which copy each Accept-Encoding gets; brotli first when both are taken.
brotli = open(site + "/cafe0123/toothpaste.wasm.br", "rb").read()
for accept, coding in [("gzip, deflate, br", "br"), ("br;q=1, gzip;q=0.5", "br"), ("br", "br"),
                       ("gzip, br;q=0", "gzip"), ("br;q=0, gzip;q=0", None), ("identity", None),
                       ("BR", "br"), ("brotli, xgzip", None)]:
    s, h, body = get("cafe0123/toothpaste.wasm", accept=accept)
    wanted = {"br": brotli, "gzip": None, None: raw}[coding]
    check(s == 200 and h["Content-Encoding"] == coding and (wanted is None or body == wanted)
          and (coding != "gzip" or gzip.decompress(body) == raw) and h["Vary"] == "Accept-Encoding",
          "Accept-Encoding: %s gets %s" % (accept, coding or "the file itself"), dict(h))
# Another version's folder, the page or the worker with any query: never
# marked as never changing.
for path in ["0ld0ld00/toothpaste.js", "?v=cafe0123", "?v=1", "sw.js?v=cafe0123", "sw.js?v=1",
             "version.txt", "index.html", "cafe0123/../sw.js"]:
    s, h, body = get(path, gz=True)
    check(s == 200 and "immutable" not in h["Cache-Control"] and h["Cache-Control"] == "no-cache",
          "%s is revalidated, not kept for a year" % path, h["Cache-Control"])
s, h, body = get("cafe0123/toothpaste.wasm")
check(s == 200 and h["Content-Encoding"] is None and body == raw,
      "without gzip the file itself", dict(h))
s, h, body = get("sw.js")
check(s == 200 and h["Content-Type"].startswith("text/javascript") and h["Service-Worker-Allowed"] == "/"
      and h["Cache-Control"] == "no-cache", "the service worker: script type, scope of the folder, revalidated", dict(h))
s, h, body = get("cafe0123/manifest.webmanifest")
check(s == 200 and h["Content-Type"] == "application/manifest+json", "the manifest's type", dict(h))
check(get("missing.js")[0] == 404, "a missing file is 404")
s, h, body = get("../outside.txt")
check(b"secret" not in body, "nothing outside the folder", s)
s, h, body = get("%2e%2e/outside.txt")
check(b"secret" not in body, "nothing outside the folder, escaped", s)
for path in ["linked.txt", "linked/inner.txt", "linked/", "%6cinked.txt"]:
    s, h, body = get(path)
    check(s == 404 and b"secret" not in body, "a symlink out of the folder is not followed: %s" % path, s)
s, h, body = get("plain.txt", gz=True)
check(s == 200 and body == b"plain\n" and h["Content-Encoding"] is None,
      "a precompressed copy that links out of the folder is not sent", dict(h))
sys.exit(1 if failed else 0)
PY
  check $? "served files (below)"
  cat "$work/http.out"
fi

# 4. Held open: connections that send half a request, or drip one byte at a
# time, are dropped after --timeout; one client's crowd of them is refused
# past its share without using up the server's files; another client is
# served all the while. Waits are generous upper bounds: a slow machine
# passes too.
port=$(free_port)
python3 "$here/../../backends/web/serve.py" "$site" --port "$port" --fixed-port --timeout 1 > "$work/held.out" 2>&1 & pids+=($!)
server=$!
if url=$(address "$work/held.out"); then
  python3 - "$url" "$server" > "$work/held-checks.out" 2>&1 <<'PY'
import os, socket, sys, time, urllib.parse
url, pid = sys.argv[1], int(sys.argv[2])
host, port = urllib.parse.urlsplit(url).hostname, urllib.parse.urlsplit(url).port
failed = 0
def check(ok, what, detail=""):
    global failed
    print(("ok   " if ok else "FAIL ") + what + ("" if ok else " (%s)" % detail))
    failed += not ok
def request(source="127.0.0.1"):
    s = socket.create_connection((host, port), timeout=30, source_address=(source, 0))
    s.sendall(b"GET /index.html HTTP/1.0\r\nHost: t\r\n\r\n")
    reply = b""
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        reply += chunk
    s.close()
    return reply.split(b"\r\n", 1)[0]
def open_files():
    return len(os.listdir("/proc/%d/fd" % pid))
held = []
for _ in range(300):
    s = socket.create_connection((host, port), timeout=30)
    s.sendall(b"GET /index.html HTTP/1.1\r\nHost: t\r\n")
    held.append(s)
most = open_files()
check(most < 200, "300 half-sent requests of one client hold at most its share of the server's files", most)
check(request("127.0.0.2").endswith(b"200 OK"), "meanwhile another client is served")
closed, until = 0, time.monotonic() + 60
for s in held:
    s.settimeout(max(0.1, until - time.monotonic()))
    try:
        while s.recv(4096):
            pass
        closed += 1
    except OSError:
        pass
    s.close()
check(closed == len(held), "every one of them is closed by the server", "%d of %d" % (closed, len(held)))
drip = socket.create_connection((host, port), timeout=30)
cut, until = False, time.monotonic() + 60
try:
    for byte in b"GET /index.html HTTP/1.0\r\nX-Slow: " + b"a" * 100000:
        drip.send(bytes([byte]))
        time.sleep(0.05)
        if time.monotonic() > until:
            break
except OSError:
    cut = True
drip.close()
check(cut, "a request dripped a byte at a time is cut off")
check(request().endswith(b"200 OK"), "afterwards the first client is served again")
sys.exit(1 if failed else 0)
PY
  check $? "held open (below)"
  cat "$work/held-checks.out"
else
  check 1 "the server for the held-open checks started" "$(cat "$work/held.out")"
fi
! grep -q "Traceback" "$work/held.out"
check $? "no Python traceback while held open" "$(grep -m3 -A5 Traceback "$work/held.out")"

echo "serve_test: $([ $failures = 0 ] && echo "all checks passed" || echo "$failures checks failed")"
[ $failures = 0 ]
