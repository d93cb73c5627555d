// Makes the page's folder from what emscripten wrote: the script minified,
// the app icons drawn, the web app manifest, the service worker that keeps
// the page for offline play, index.html naming this build's version, and a
// brotli and a gzip copy beside every file that gains from them (serve.sh
// sends those).
//
//   node site.mjs NAME PAGE_DIR PARTS_DIR SOURCE_DIR SITE_DIR
//
// NAME is the product's name; PAGE_DIR holds emscripten's NAME.js, .wasm and
// .data. PARTS_DIR is the app's: index.html (the page, a template),
// manifest.webmanifest (the web app manifest: its theme colour is the
// page's too) and icons.mjs (the app icon's layers). SOURCE_DIR is
// backends/web (sw.js, the worker's template). In the templates %NAME%,
// %VERSION%, %THEME%, %BACKGROUND% and %FILES% are filled in. The version is
// a hash of everything the page loads, so any change publishes a new one.
//
// The site is published as a whole, so that a visit while it is being
// published never meets a mix of two builds: everything of a version but the
// page and its worker is a folder named after it (SITE_DIR/<version>/),
// written beside the site and renamed into place whole; then the worker and
// the page (which name that folder) are swapped in, each in one rename, and
// version.txt last. The previous version's folder stays, for a page of it
// still loading; older ones go. A version's folder never changes, so a
// server may cache it for good.
//
// With TP_SITE_CACHE naming a folder, what the slow packers make (zopfli's
// gzip, brotli, zopflipng, terser) is kept there under a hash of the tool, its
// settings and its input, so that the same files made again (a second link, a
// site made anew with one file changed) are packed only where they changed.
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, renameSync, rmSync, statSync, utimesSync,
         writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { brotliCompressSync, constants as zlibConstants, deflateSync, gzipSync } from "node:zlib";

const [name, pageDir, partsDir, sourceDir, siteDir] = process.argv.slice(2);
if (!siteDir || !/^[a-z0-9][a-z0-9_-]*$/.test(name)) {
  console.error("usage: node site.mjs NAME PAGE_DIR PARTS_DIR SOURCE_DIR SITE_DIR (NAME: lower-case letters, digits, - and _)");
  process.exit(2);
}
mkdirSync(siteDir, { recursive: true });

// --- the packers' results, kept between runs ------------------------------
const cacheDir = process.env.TP_SITE_CACHE || null;
const kCacheEntries = 64;
const cacheKey = (parts) => {
  const hash = createHash("sha256");
  for (const part of parts) hash.update(part).update("\0");
  return join(cacheDir, hash.digest("hex"));
};
function cacheRead(file) {
  try {
    const hit = readFileSync(file);
    const now = new Date();
    utimesSync(file, now, now);
    return hit;
  } catch {
    return null;
  }
}
// Written whole or not at all (a rename), so that two builds at once never
// read half a result; a cache that cannot be written only costs time.
function cacheWrite(file, body) {
  try {
    mkdirSync(cacheDir, { recursive: true });
    const part = `${file}.${process.pid}.part`;
    writeFileSync(part, body);
    renameSync(part, file);
  } catch {}
}
function packedOnce(parts, make) {
  if (!cacheDir) return make();
  const file = cacheKey(parts);
  const hit = cacheRead(file);
  if (hit) return hit;
  const made = make();
  cacheWrite(file, made);
  return made;
}
async function packedOnceAsync(parts, make) {
  if (!cacheDir) return make();
  const file = cacheKey(parts);
  const hit = cacheRead(file);
  if (hit) return hit;
  const made = await make();
  cacheWrite(file, made);
  return made;
}
// The folder keeps the entries used last.
function pruneCache() {
  if (!cacheDir || !existsSync(cacheDir)) return;
  const entries = readdirSync(cacheDir).map((name) => {
    const file = join(cacheDir, name);
    try {
      return { file, used: statSync(file).mtimeMs };
    } catch {
      return null;
    }
  }).filter(Boolean).sort((a, b) => b.used - a.used);
  for (const { file } of entries.slice(kCacheEntries)) rmSync(file, { force: true });
}

// The app's manifest names its colours: the theme (the page's too) and the
// background behind the page.
const manifest = JSON.parse(readFileSync(join(partsDir, "manifest.webmanifest"), "utf8"));
const kTheme = manifest.theme_color;
const kBackground = manifest.background_color;
const { layers: kLayers } = await import(pathToFileURL(join(partsDir, "icons.mjs")).href);

// --- the script: minified with Debian's terser when it is there ----------
// Which minifier there is: part of what a kept script was made by.
const kMinifier = (() => {
  try {
    createRequire(import.meta.url).resolve("terser");
    return "terser";
  } catch {
    return "none";
  }
})();
async function minifiedScript(source) {
  let terser;
  try {
    terser = createRequire(import.meta.url)("terser");
  } catch {
    console.warn("site.mjs: terser (node-terser) not found: the script is shipped as emscripten wrote it");
    return source;
  }
  // Top-level names too, all but Module, the one the page shares; property
  // names (Module.tpStatus, Module["canvas"]) are never renamed.
  const result = await terser.minify(source, {
    ecma: 2017,
    compress: { toplevel: true, passes: 2 },
    mangle: { toplevel: true, reserved: ["Module"] },
  });
  if (!result.code) throw new Error("terser gave no code");
  return result.code;
}

// --- the app icon: the app's layers (icons.mjs), four by four samples a pixel --
// inner < 1 draws all but the first layer that much smaller about the
// centre: a maskable icon keeps what matters inside the middle 80% circle,
// which every launcher's mask leaves, and fills the rest with the first.
function drawIcon(size, inner = 1) {
  const pixels = Buffer.alloc(size * size * 4);
  const n = 4;
  for (let py = 0; py < size; py++)
    for (let px = 0; px < size; px++) {
      let r = 0, g = 0, b = 0;
      for (let sy = 0; sy < n; sy++)
        for (let sx = 0; sx < n; sx++) {
          const x = (px + (sx + 0.5) / n) / size, y = (py + (sy + 0.5) / n) / size;
          let c = [0, 0, 0];
          const ix = 0.5 + (x - 0.5) / inner, iy = 0.5 + (y - 0.5) / inner;
          kLayers.forEach((layer, i) => {
            if (i === 0 ? layer.shape(x, y) <= 0 : layer.shape(ix, iy) <= 0) c = layer.colour;
          });
          r += c[0]; g += c[1]; b += c[2];
        }
      const i = (py * size + px) * 4;
      pixels[i] = Math.round(r / (n * n));
      pixels[i + 1] = Math.round(g / (n * n));
      pixels[i + 2] = Math.round(b / (n * n));
      pixels[i + 3] = 255;
    }
  return png(size, size, pixels);
}

const kCrcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = kCrcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function png(width, height, rgba) {
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits a channel
  header[9] = 6;  // RGBA
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) rgba.copy(rows, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// --- the site ---------------------------------------------------------------
const files = new Map();  // name -> contents, in the order they are hashed
// emscripten's file packager names the data package with a random
// "package_uuid" on every link, which would make every build of the same
// commit a new version (and every returning visitor fetch it all again). It
// names the package's contents, so it becomes a hash of them.
function withDataId(script, data) {
  const id = createHash("sha256").update(data).digest("hex");
  const uuid = `${id.slice(0, 8)}-${id.slice(8, 12)}-${id.slice(12, 16)}-${id.slice(16, 20)}-${id.slice(20, 32)}`;
  let found = 0;
  const out = script.replace(/(["']?package_uuid["']?\s*:\s*)(["'])[^"']*\2/g, (_, key, quote) => {
    found++;
    return `${key}${quote}${uuid}${quote}`;
  });
  if (found === 0 && script.includes("package_uuid")) throw new Error("site.mjs: cannot find the value of package_uuid in the script");
  return out;
}
const data = readFileSync(join(pageDir, `${name}.data`));
const script = withDataId(readFileSync(join(pageDir, `${name}.js`), "utf8"), data);
files.set(`${name}.js`, await packedOnceAsync([kMinifier, script], async () => Buffer.from(await minifiedScript(script))));
files.set(`${name}.wasm`, readFileSync(join(pageDir, `${name}.wasm`)));
files.set(`${name}.data`, data);
// The icons through zopflipng (Debian's zopfli) when it is there: a palette
// and its best filters take them from 12.6 to 6.9 KB, which the offline copy
// fetches on a first visit. The pixels stay the same.
const zopflipng = spawnSync("zopflipng", ["-h"], { stdio: "ignore" }).error ? null : "zopflipng";
function packedPng(name, body) {
  if (!zopflipng) return body;
  return packedOnce([zopflipng, "-y -m", body], () => packPng(name, body));
}
function packPng(name, body) {
  const work = mkdtempSync(join(tmpdir(), "tp-site-"));
  const raw = join(work, name + ".raw.png"), packed = join(work, name + ".packed.png");
  writeFileSync(raw, body);
  const run = spawnSync(zopflipng, ["-y", "-m", raw, packed], { stdio: "ignore" });
  const out = run.status === 0 && existsSync(packed) ? readFileSync(packed) : body;
  rmSync(work, { recursive: true, force: true });
  return out.length < body.length ? out : body;
}
// Drawing them (sixteen samples a pixel) is slow too: kept under the texts
// of this script and of the app's icon layers, which hold the drawing.
const drawing = [readFileSync(new URL(import.meta.url)), readFileSync(join(partsDir, "icons.mjs"))];
const icon = (size, scale) => packedOnce(["icon", String(size), String(scale), ...drawing], () => drawIcon(size, scale));
files.set("icon-192.png", packedPng("icon-192.png", icon(192)));
files.set("icon-512.png", packedPng("icon-512.png", icon(512)));
files.set("icon-maskable-512.png", packedPng("icon-maskable-512.png", icon(512, 0.8)));
// The app's manifest as it is written (it sits in the version's folder:
// its start_url and scope, "../", are the site).
files.set("manifest.webmanifest", Buffer.from(JSON.stringify(manifest, null, 2) + "\n"));
const pageTemplate = readFileSync(join(partsDir, "index.html"), "utf8");
const workerTemplate = readFileSync(join(sourceDir, "sw.js"), "utf8");

const hash = createHash("sha256");
for (const [file, body] of files) hash.update(file).update("\0").update(body).update("\0");
hash.update(pageTemplate).update(workerTemplate);
const version = hash.digest("hex").slice(0, 16);

// Everything but the page and the worker is in the version's folder; the
// worker keeps these, the page among them, as one version.
const inFolder = [...files.keys()];
const cached = ["./", ...inFolder.map((f) => `${version}/${f}`)];
const fill = (text) => text.replaceAll("%NAME%", name).replaceAll("%VERSION%", version).replaceAll("%THEME%", kTheme).replaceAll("%BACKGROUND%", kBackground)
  .replaceAll("%FILES%", JSON.stringify(cached));
files.set("index.html", Buffer.from(fill(pageTemplate)));
// The worker is part of every first visit's download: minified too.
const worker = fill(workerTemplate);
files.set("sw.js", await packedOnceAsync([kMinifier, worker], async () => Buffer.from(await minifiedScript(worker))));

// The gzip copies: zopfli (Debian's zopfli) writes plain gzip that every
// browser reads, some 5% smaller than zlib's best (the WebAssembly 227 to
// 217 KB, the data 41 to 35 KB), for a few seconds of the build; zlib's
// level 9 when it is not installed.
const zopfli = spawnSync("zopfli", ["-h"], { stdio: "ignore" }).error ? null : "zopfli";
if (!zopfli) console.warn("site.mjs: zopfli not found: the .gz copies are zlib's (about 5% larger)");
const gzip = (file, body) => packedOnce(["gzip", zopfli || "zlib", body], () => gzipUncached(file, body));
const gzipUncached = (file, body) => {
  if (zopfli) {
    const run = spawnSync(zopfli, ["-c", "--i15", file], { maxBuffer: 64 << 20 });
    if (run.status === 0 && run.stdout.length > 0) return run.stdout;
    console.warn(`site.mjs: zopfli failed on ${file}; zlib's copy instead`);
  }
  return gzipSync(body, { level: 9 });
};

// The brotli copies, for browsers that take them (over HTTPS, and on this
// machine's own address): Debian's brotli at its best, node's own brotli at
// the same settings when it is not installed.
const brotliTool = spawnSync("brotli", ["--version"], { stdio: "ignore" }).error ? null : "brotli";
if (!brotliTool) console.warn("site.mjs: brotli not found: the .br copies are node's");
const brotli = (file, body) => packedOnce(["brotli", brotliTool || "node", body], () => brotliUncached(file, body));
const brotliUncached = (file, body) => {
  if (brotliTool) {
    const run = spawnSync(brotliTool, ["-c", "-q", "11", "-w", "24", file], { maxBuffer: 64 << 20 });
    if (run.status === 0 && run.stdout.length > 0) return run.stdout;
    console.warn(`site.mjs: brotli failed on ${file}; node's copy instead`);
  }
  return brotliCompressSync(body, { params: { [zlibConstants.BROTLI_PARAM_QUALITY]: 11,
                                               [zlibConstants.BROTLI_PARAM_LGWIN]: 24,
                                               [zlibConstants.BROTLI_PARAM_SIZE_HINT]: body.length } });
};

// Each file with its packed copies, into a folder of the staging area.
function writeWithCopies(dir, name, body) {
  const file = join(dir, name);
  writeFileSync(file, body);
  if (name.endsWith(".png")) return;
  writeFileSync(file + ".gz", gzip(file, body));
  writeFileSync(file + ".br", brotli(file, body));
}

// Staged beside the site (the same file system, so that each rename is
// whole), then swapped in: the folder, the worker, the page, the version.
mkdirSync(siteDir, { recursive: true });
const staging = mkdtempSync(join(siteDir, ".publishing-"));
const versionDir = join(staging, version);
mkdirSync(versionDir);
for (const name of inFolder) writeWithCopies(versionDir, name, files.get(name));
for (const name of ["sw.js", "index.html"]) writeWithCopies(staging, name, files.get(name));
writeFileSync(join(staging, "version.txt"), version + "\n");

const versionFile = join(siteDir, "version.txt");
const previous = existsSync(versionFile) ? readFileSync(versionFile, "utf8").trim() : null;
// A version's folder is whole once it has its name: one already there (the
// same build made again) is the same.
if (!existsSync(join(siteDir, version))) renameSync(versionDir, join(siteDir, version));
for (const name of ["sw.js", "index.html"])
  for (const suffix of [".br", ".gz", ""]) renameSync(join(staging, name + suffix), join(siteDir, name + suffix));
renameSync(join(staging, "version.txt"), versionFile);
rmSync(staging, { recursive: true, force: true });

// Older versions go, the previous one stays; so do the files of sites made
// before versions had folders. The same build made again changes nothing.
const isVersion = (name) => /^[0-9a-f]{16}$/.test(name);
for (const entry of readdirSync(siteDir)) {
  const old = isVersion(entry) ? previous !== version && entry !== version && entry !== previous
    : /^(.+\.(js|wasm|data)|manifest\.webmanifest|icon-\d+\.png)(\.gz|\.br)?$/.test(entry) &&
      !/^sw\.js(\.gz|\.br)?$/.test(entry) || entry.startsWith(".publishing-");
  if (old) rmSync(join(siteDir, entry), { recursive: true, force: true });
}
pruneCache();
console.log(`site.mjs: version ${version} in ${siteDir}`);
