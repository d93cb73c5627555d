#!/usr/bin/env python3
"""Serves the browser build's folder: the right content types, the
precompressed copies the build writes beside each file (FILE.gz) to browsers
that take gzip, and caching that lets the page update the moment a new build
is published.

  serve.py DIR [--host HOST] [--port PORT] [--fixed-port]

Caching: a request with the build's version in its query (?v=..., the page
asks for its script, WebAssembly and data files so) names content that never
changes, cached for a year; everything else (the page, the service worker,
the manifest, the icons) is revalidated on every use.

A busy port: the next free one is taken and said, unless --fixed-port (the
user chose the port), which fails naming PORT=.
"""
import argparse
import errno
import http.server
import os
import socketserver
import sys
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


class Handler(http.server.SimpleHTTPRequestHandler):
    server_version = "toothpaste-serve"
    sys_version = ""

    def send_head(self):
        url = urllib.parse.urlsplit(self.path)
        path = self.translate_path(url.path)
        if os.path.isdir(path):
            if not url.path.endswith("/"):
                self.send_response(301)
                self.send_header("Location", url.path + "/" + ("?" + url.query if url.query else ""))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404, "not found")
            return None
        ext = os.path.splitext(path)[1].lower()
        body = path
        encoding = None
        accepts = self.headers.get("Accept-Encoding", "")
        packed = path + ".gz"
        if "gzip" in accepts and os.path.isfile(packed) and os.path.getmtime(packed) >= os.path.getmtime(path):
            body, encoding = packed, "gzip"
        versioned = any(k == "v" for k, _ in urllib.parse.parse_qsl(url.query))
        try:
            f = open(body, "rb")
        except OSError:
            self.send_error(404, "not found")
            return None
        stat = os.fstat(f.fileno())
        tag = '"%x-%x%s"' % (int(stat.st_mtime_ns // 1000), stat.st_size, "-gz" if encoding else "")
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
        if os.path.isfile(packed):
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


def main():
    parser = argparse.ArgumentParser(description="Serves the browser build.")
    parser.add_argument("dir")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--fixed-port", action="store_true")
    args = parser.parse_args()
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
