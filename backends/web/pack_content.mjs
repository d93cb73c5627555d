// Copies the content folder for the page's data file with the whitespace
// between JSON tokens left out of .json and .gltf files (strings, numbers
// and keys stay exactly as written, so the loaders read the same values and
// report the same problems; only the line and column of one would differ).
// Other files are copied as they are. The folder is made anew each time.
//
//   node pack_content.mjs CONTENT_DIR OUT_DIR
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [from, to] = process.argv.slice(2);
if (!to) {
  console.error("usage: node pack_content.mjs CONTENT_DIR OUT_DIR");
  process.exit(2);
}

// Whitespace outside strings removed; a string's escapes kept as they are.
function packed(text) {
  let out = "";
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (inString) {
      out += c;
      if (c === "\\" && i + 1 < text.length) out += text[++i];
      else if (c === '"') inString = false;
    } else if (c === '"') {
      inString = true;
      out += c;
    } else if (c !== " " && c !== "\t" && c !== "\n" && c !== "\r") {
      out += c;
    }
  }
  return out;
}

function copy(src, dst) {
  mkdirSync(dst, { recursive: true });
  for (const entry of readdirSync(src, { withFileTypes: true })) {
    const s = join(src, entry.name), d = join(dst, entry.name);
    if (entry.isDirectory()) copy(s, d);
    else if (entry.name.endsWith(".json") || entry.name.endsWith(".gltf")) writeFileSync(d, packed(readFileSync(s, "utf8")));
    else writeFileSync(d, readFileSync(s));
  }
}

rmSync(to, { recursive: true, force: true });
copy(from, to);
