// A static file server for the built page, on 127.0.0.1 only, on a free port.
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

export function serve(root) {
  const server = createServer(async (req, res) => {
    let path = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
    if (path.endsWith("/")) path += "index.html";
    const file = normalize(join(root, path));
    // Nothing outside the site folder, whatever the request says.
    if (file !== root && !file.startsWith(root + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { "Content-Type": kTypes[extname(file)] || "application/octet-stream", "Cache-Control": "no-store" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

// The page as backends/web/serve.sh serves it (serve.py: precompressed
// files, caching by version), on 127.0.0.1 and a free port. Resolves to
// { server, url }; server.close() stops it.
export function serveAsPublished(root) {
  const script = fileURLToPath(new URL("../../backends/web/serve.py", import.meta.url));
  const child = spawn("python3", [script, root, "--port", "0"], { env: { ...process.env, TP_SERVE_QUIET: "1" } });
  return new Promise((resolve, reject) => {
    let out = "";
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`serve.py stopped (${code}): ${out}`)));
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const found = /open (http:\/\/\S+)/.exec(out);
      // close() resolves once the server has stopped.
      const close = () => new Promise((done) => {
        if (child.exitCode !== null || child.signalCode !== null) return done();
        child.once("exit", () => done());
        child.kill();
      });
      if (found) resolve({ server: { close }, url: found[1] });
    });
    child.stderr.on("data", (chunk) => { out += chunk; });
  });
}
