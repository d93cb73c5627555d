// The page's accessibility in headless Chromium: axe-core (from npm, pinned
// in package-lock.json) finds no violation but those listed below with the
// reason the game keeps them; the page lets the reader zoom, has its canvas
// in <main> with a role and a name, a description and a <noscript> text; and
// the manifest offers a maskable icon.
//
//   node a11y.mjs [SITE_DIR]     (default: ../../build/web/site)
// Exit status 0 when every check passed.
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { checker } from "./checks.mjs";
import { serve } from "./server.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || join(here, "../../build/web/site"));
const axeSource = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

// Violations the page keeps, by axe rule id, each with its reason. None so far.
const kKept = {};

const { check, run } = checker();

const { server, url } = await serve(site);
const browser = await chromium.launch({ executablePath: process.env.TP_CHROMIUM || "/usr/bin/chromium" });
await run(async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.tpStatus && Module.tpStatus.frames >= 10, null,
                             { timeout: 120000 });

  await page.addScriptTag({ path: axeSource });
  const version = await page.evaluate(() => window.axe.version);
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
  const found = result.violations.map((v) => ({ id: v.id, impact: v.impact, help: v.help, where: v.nodes.map((n) => n.target.join(" ")) }));
  for (const v of found)
    console.log(`     axe ${v.id} (${v.impact}): ${v.help} at ${v.where.join(", ")}${kKept[v.id] ? ` [kept: ${kKept[v.id]}]` : ""}`);
  const unexpected = found.filter((v) => !kKept[v.id]);
  check(unexpected.length === 0, `axe-core ${version} finds no violation but the ones kept with a reason`,
        unexpected.map((v) => v.id).join(", "));

  const facts = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    return {
      viewport: document.querySelector('meta[name="viewport"]').content,
      inMain: !!canvas.closest("main"),
      role: canvas.getAttribute("role"),
      name: canvas.getAttribute("aria-label") || "",
      description: (document.querySelector('meta[name="description"]') || {}).content || "",
      noscript: (document.querySelector("noscript") || {}).textContent || "",
    };
  });
  check(!/user-scalable\s*=\s*no|maximum-scale\s*=\s*1(\.0*)?(\D|$)/.test(facts.viewport), "the reader may zoom the page", facts.viewport);
  check(facts.inMain && !!facts.role && facts.name.length > 10, "the canvas is in <main>, with a role and a name",
        `${facts.role}: ${facts.name}`);
  check(facts.description.length > 20, "the page has a description", facts.description);
  check(facts.noscript.includes("JavaScript"), "without scripts the page says what it needs", facts.noscript.trim());

  // The manifest and the icons are in the version's folder.
  const folder = join(site, readFileSync(join(site, "version.txt"), "utf8").trim());
  const manifest = JSON.parse(readFileSync(join(folder, "manifest.webmanifest"), "utf8"));
  const maskable = manifest.icons.find((i) => (i.purpose || "").split(" ").includes("maskable"));
  const png = maskable && readFileSync(join(folder, maskable.src));
  check(!!png && png.readUInt32BE(16) === 512 && png.readUInt32BE(20) === 512, "the manifest offers a maskable icon of 512x512",
        maskable ? maskable.src : "none");

  await context.close();
}, async () => {
  await browser.close();
  server.close();
});
