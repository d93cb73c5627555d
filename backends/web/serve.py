#!/usr/bin/env python3
"""Serves the browser build's folder: the right content types, the
precompressed copies the build writes beside each file (FILE.br, FILE.gz) to
browsers that take them, and caching that lets the page update the moment a
new build is published.

  serve.py DIR [--host HOST] [--port PORT] [--fixed-port] [--timeout SECONDS]

Caching: the folder of the version being served (DIR/<version>/, as
DIR/version.txt names it; the build's script, WebAssembly, data, manifest
and icons) never changes, and is cached for a year; everything else (the
page, the service worker, another version's folder, whatever the query
says) is revalidated on every use, so that no cache keeps a file for good
that may yet change or go.

Meant for a network of phones as much as for this machine: a client that
sends nothing, or too slowly, is dropped after --timeout seconds (20), a
client holds at most MOST_PER_CLIENT connections and the server MOST_OPEN,
so one client cannot keep the page from the others; no file outside DIR is
served, whatever the path or a symlink inside DIR says.

A busy port: the next free one is taken and said, unless --fixed-port (the
user chose the port), which fails naming PORT=.
"""
import argparse
import errno
import http.server
import os
import socket
import socketserver
import sys
import threading
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".txt": "text/plain; charset=utf-8",
}
# How many ports past a busy one are tried.
PORTS_TRIED = 20
YEAR = 365 * 24 * 3600
# A page load takes some ten connections and a browser keeps six a host open.
MOST_PER_CLIENT = 24
MOST_OPEN = 128
# The precompressed copies, best first: (suffix, Content-Encoding).
PACKED = ((".br", "br"), (".gz", "gzip"))


def accepted_encodings(header):
    """The content codings an Accept-Encoding header takes (q above 0)."""
    taken = set()
    for item in header.split(","):
        name, _, params = item.strip().partition(";")
        q = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name and q > 0:
            taken.add(name.strip().lower())
    return taken


def inside(root, path):
    """Whether path, symlinks followed, is in root (itself resolved)."""
    real = os.path.realpath(path)
    return real == root or real.startswith(root + os.sep)


def served_version(root):
    """The version DIR/version.txt names; None without one."""
    try:
        with open(os.path.join(root, "version.txt"), "rb") as f:
            return f.read(100).decode("ascii", "replace").strip() or None
    except OSError:
        return None


class Handler(http.server.SimpleHTTPRequestHandler):
    server_version = "site-serve"
    sys_version = ""

    def setup(self):
        # Each read and write waits at most this long (a half-sent request);
        # a request whose head has not come in whole by then is cut off too
        # (a client dripping a byte at a time).
        self.timeout = self.server.timeout_seconds
        super().setup()
        self._cut = False
        self._deadline = threading.Timer(self.server.timeout_seconds, self._cut_off)
        self._deadline.daemon = True
        self._deadline.start()

    def _cut_off(self):
        self._cut = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def parse_request(self):
        # The head is read by now (the request line and the header lines).
        whole = not self._cut and super().parse_request()
        self._deadline.cancel()
        if self._cut:
            self.close_connection = True
        return whole and not self._cut

    def finish(self):
        self._deadline.cancel()
        try:
            super().finish()
        except OSError:
            pass

    def send_head(self):
        url = urllib.parse.urlsplit(self.path)
        path = self.translate_path(url.path)
        root = os.path.realpath(self.directory)
        if not inside(root, path):
            self.send_error(404, "not found")
            return None
        if os.path.isdir(path):
            if not url.path.endswith("/"):
                self.send_response(301)
                self.send_header("Location", url.path + "/" + ("?" + url.query if url.query else ""))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path) or not inside(root, path):
            self.send_error(404, "not found")
            return None
        ext = os.path.splitext(path)[1].lower()
        body = path
        encoding = None
        accepts = accepted_encodings(self.headers.get("Accept-Encoding", ""))
        any_packed = False
        for suffix, coding in PACKED:
            packed = path + suffix
            if not os.path.isfile(packed) or not inside(root, packed):
                continue
            any_packed = True
            # A copy older than its file is stale; some tools keep whole seconds.
            if encoding is None and coding in accepts and \
                    os.stat(packed).st_mtime_ns // 10**9 >= os.stat(path).st_mtime_ns // 10**9:
                body, encoding = packed, coding
        current = served_version(root)
        versioned = current is not None and \
            os.path.relpath(os.path.realpath(path), root).split(os.sep, 1)[0] == current
        try:
            f = open(body, "rb")
        except OSError:
            self.send_error(404, "not found")
            return None
        stat = os.fstat(f.fileno())
        tag = '"%x-%x%s"' % (int(stat.st_mtime_ns // 1000), stat.st_size, "-" + encoding if encoding else "")
        if self.headers.get("If-None-Match") == tag:
            f.close()
            self.send_response(304)
            self.send_header("ETag", tag)
            self.end_headers()
            return None
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
        self.send_header("Content-Length", str(stat.st_size))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        # Caches keep the two forms apart, whether or not this one is packed.
        if any_packed:
            self.send_header("Vary", "Accept-Encoding")
        self.send_header("ETag", tag)
        self.send_header("Cache-Control", "public, max-age=%d, immutable" % YEAR if versioned else "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        if os.path.basename(path) == "sw.js":
            # The worker controls the folder it is served from, no wider.
            self.send_header("Service-Worker-Allowed", url.path.rsplit("/", 1)[0] + "/")
        self.end_headers()
        return f

    def log_message(self, format, *args):
        if os.environ.get("TP_SERVE_QUIET") != "1":
            super().log_message(format, *args)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    # A port another server listens on is busy; one just left (TIME_WAIT) is not.
    allow_reuse_address = True
    # Connections past the limits are refused by the server, not left to the
    # kernel's queue.
    request_queue_size = 64
    timeout_seconds = 20.0

    def __init__(self, *args, **kwargs):
        self._open = {}  # client address -> connections being served
        self._open_lock = threading.Lock()
        super().__init__(*args, **kwargs)

    def process_request(self, request, client_address):
        client = client_address[0]
        with self._open_lock:
            held = self._open.get(client, 0)
            full = held >= MOST_PER_CLIENT or sum(self._open.values()) >= MOST_OPEN
            if not full:
                self._open[client] = held + 1
        if full:
            # Refused at once, without a thread and without waiting on the
            # client: what fits in the socket's buffer is said, then it closes.
            try:
                request.setblocking(False)
                request.send(b"HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 5\r\n"
                             b"Connection: close\r\n\r\n")
            except OSError:
                pass
            self.shutdown_request(request)
            return
        try:
            super().process_request(request, client_address)
        except Exception:
            self._release(client)
            raise

    def handle_error(self, request, client_address):
        # A client gone or cut off mid-reply is no fault of the server's.
        if isinstance(sys.exc_info()[1], OSError):
            return
        super().handle_error(request, client_address)

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self._release(client_address[0])

    def _release(self, client):
        with self._open_lock:
            left = self._open.get(client, 1) - 1
            if left > 0:
                self._open[client] = left
            else:
                self._open.pop(client, None)


def main():
    parser = argparse.ArgumentParser(description="Serves the browser build.")
    parser.add_argument("dir")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--fixed-port", action="store_true")
    parser.add_argument("--timeout", type=float, default=Server.timeout_seconds,
                        help="seconds a client may take to send a request or take a reply")
    args = parser.parse_args()
    if not args.timeout > 0:
        print("serve.sh: --timeout must be above 0 seconds", file=sys.stderr)
        return 2
    if not os.path.isdir(args.dir):
        print("serve.sh: no folder %s" % args.dir, file=sys.stderr)
        return 1

    handler = lambda *a, **k: Handler(*a, directory=args.dir, **k)
    port = args.port
    last = port if args.fixed_port or port == 0 else min(port + PORTS_TRIED, 65535)
    server = None
    while server is None:
        try:
            server = Server((args.host, port), handler)
            server.timeout_seconds = args.timeout
        except OSError as e:
            if e.errno != errno.EADDRINUSE:
                print("serve.sh: cannot listen on %s:%d: %s" % (args.host, port, e.strerror), file=sys.stderr)
                return 1
            if port >= last:
                if args.fixed_port:
                    print("serve.sh: port %d is in use; PORT= picks another (PORT=%d backends/web/serve.sh)"
                          % (port, port + 1), file=sys.stderr)
                else:
                    print("serve.sh: ports %d to %d are in use; PORT= picks another" % (args.port, last),
                          file=sys.stderr)
                return 1
            print("serve.sh: port %d is in use; trying %d (PORT= picks one)" % (port, port + 1), file=sys.stderr)
            port += 1
    port = server.server_address[1]
    shown = "127.0.0.1" if args.host in ("0.0.0.0", "") else args.host
    print("serve.sh: open http://%s:%d/ (Ctrl+C stops)" % (shown, port), flush=True)
    if args.host in ("0.0.0.0", ""):
        print("serve.sh: listening on every network interface: on a phone, open http://<this computer's address>:%d/"
              % port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
