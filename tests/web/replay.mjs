// Recordings across hosts, in headless Chromium: a run played in the page
// with a finger is recorded, shared from the finish panel as a link, and
// replayed by the native runner with the same result and every check of the
// state matched; a run recorded natively plays in the page from a link, then
// offers its level; the page keeps its runs in localStorage; a damaged link
// is refused on the page and the game starts as without it.
//
// The clock is pinned (window.__tpPinClock) and the test steps the game, as
// e2e.mjs does. The native runner is the headless build's
// (TP_RUNNER, default ../../build/headless/app/toothpaste).
//
//   node replay.mjs [SITE_DIR]     (default: ../../build/web/site)
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serve } from "./server.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || join(here, "../../build/web/site"));
const runner = resolve(process.env.TP_RUNNER || join(here, "../../build/headless/app/toothpaste"));
const out = resolve(process.env.TP_WEB_OUT || join(here, "out"));
// One device pixel per CSS pixel: the software rasteriser draws the page's
// frames beside the test, and the steps do not depend on it.
const kPhone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, hasTouch: true, isMobile: true };

let failures = 0;
function check(ok, what, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ` (${detail})` : ""}`);
  if (!ok) failures++;
  return ok;
}

if (!existsSync(runner)) {
  console.error(`replay.mjs: no native runner at ${runner} (build the headless preset first, or set TP_RUNNER)`);
  process.exit(1);
}
const work = mkdtempSync(join(tmpdir(), "tp-replay-"));
mkdirSync(out, { recursive: true });

function native(args) {
  const r = spawnSync(runner, ["--headless", ...args], { encoding: "utf8" });
  return { status: r.status, out: r.stdout + r.stderr };
}
const linkText = (bytes) => Buffer.from(bytes).toString("base64url");
const fromLink = (url) => Buffer.from(url.split("#replay=")[1], "base64url");

async function openGame(browser, url, { share = true } = {}) {
  const context = await browser.newContext(kPhone);
  await context.addInitScript((withShare) => {
    window.__tpPinClock = true;
    window.__shared = [];
    window.__copied = [];
    if (withShare) navigator.share = (data) => { window.__shared.push(data); return Promise.resolve(); };
    else delete Navigator.prototype.share;
    Object.defineProperty(navigator, "clipboard", {
      value: { writeText: (t) => { window.__copied.push(t); return Promise.resolve(); } },
    });
  }, share);
  const page = await context.newPage();
  const game = { context, page, errors: [], events: [] };
  page.on("console", (m) => {
    if (m.type() === "error") game.errors.push(m.text());
    if (m.type() === "info" && m.text().startsWith("{")) {
      try { game.events.push(JSON.parse(m.text())); } catch { /* not a trace line */ }
    }
  });
  page.on("pageerror", (e) => game.errors.push(`page error: ${e.message}`));
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.tpStep && Module.tpStatus, null, { timeout: 60000 });
  return game;
}

const step = (page, n) => page.evaluate((k) => Module.tpStep(k), n);
const centre = (page, path) => page.evaluate((p) => Module.tpElementCentre(p), path);

// Steps until one of the elements shows, in the page (one round trip: the
// page is slow to answer while it draws); its path, or null.
const stepUntilShown = (page, paths, most) => page.evaluate(([list, n]) => {
  for (let done = 0; done <= n; done += 30) {
    const found = list.find((p) => Module.tpElementCentre(p));
    if (found) return found;
    Module.tpStep(30);
  }
  return null;
}, [paths, most]);

async function tap(page, path) {
  const at = await centre(page, path);
  if (!at) return false;
  await page.touchscreen.tap(at.x, at.y);
  await step(page, 3);
  return true;
}

const { server, url } = await serve(site);
const browser = await chromium.launch({ executablePath: process.env.TP_CHROMIUM || "/usr/bin/chromium",
                                        args: ["--enable-unsafe-swiftshader"] });
try {
  // --- a run played in the page, shared, replayed natively ----------------
  {
    const game = await openGame(browser, url);
    const { page } = game;
    await step(page, 5);
    check(await tap(page, "Canvas/StartScreen/View"), "the start screen shows and a tap starts the level");
    // A finger held and swept across the lanes for eight seconds, then let
    // go: touch events on the canvas, one game step after each.
    await page.evaluate(() => {
      const canvas = document.getElementById("canvas");
      const touch = (type, x, y) => {
        const t = new Touch({ identifier: 7, target: canvas, clientX: x, clientY: y });
        const list = type === "touchend" ? [] : [t];
        canvas.dispatchEvent(new TouchEvent(type, { touches: list, targetTouches: list, changedTouches: [t],
                                                   bubbles: true, cancelable: true }));
      };
      touch("touchstart", 195, 640);
      Module.tpStep(1);
      for (let i = 0; i < 480; i++) {
        touch("touchmove", 195 + 90 * Math.sin(i / 40), 640);
        Module.tpStep(1);
      }
      touch("touchend", 195, 640);
      Module.tpStep(1);
    });
    const share = await stepUntilShown(page, ["Canvas/WinPanel/View/Share", "Canvas/LosePanel/View/Share"], 7200);
    check(!!share, "the finish panel offers \"Share replay\" in the browser", share || "no panel");
    await page.screenshot({ path: join(out, "replay-share-button.png") });
    await tap(page, share);
    const shared = await page.evaluate(() => window.__shared);
    check(shared.length === 1 && shared[0].url.startsWith(url + "#replay="),
          "the share sheet gets a link to the run on this page", shared.length ? shared[0].url.slice(0, 60) : "none");
    if (shared.length) {
      const file = join(work, "page-run.tpr");
      writeFileSync(file, fromLink(shared[0].url));
      const r = native(["--replay", file]);
      const m = /; (\d+) steps, (\d+) checks matched/.exec(r.out);
      const steps = m ? Number(m[1]) : 0;
      check(r.status === 0 && m && Number(m[2]) === Math.floor(steps / 60) + 1,
            "the native runner replays the page's run with the same result and every checksum", r.out.trim().split("\n").pop());
    }
    // The run ends with the next load, and is kept in localStorage.
    if (share && !share.includes("Win")) await tap(page, "Canvas/LosePanel/View/Replay");
    if (share && share.includes("Win")) {
      // The lottery's three picks, then collect.
      for (let k = 0; k < 3; k++) {
        await tap(page, `Canvas/WinPanel/View/Lottery/Tooth ${k}`);
        await step(page, 30);
      }
      await stepUntilShown(page, ["Canvas/WinPanel/View/Collect"], 600);
      await tap(page, "Canvas/WinPanel/View/Collect");
    }
    await step(page, 240);
    const kept = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("toothpaste/replays/")).sort());
    check(kept.includes("toothpaste/replays/run-000001.tpr") && kept.includes("toothpaste/replays/best-1.tpr"),
          "the page keeps its runs in localStorage", kept.join(", "));
    check(game.errors.length === 0, "no errors on the page", game.errors.join(" | "));
    await game.context.close();
  }

  // --- a native run played in the page from a link -------------------------
  {
    const data = join(work, "native");
    const played = native(["--autoplay", "--levels", "1", "--seed", "5", "--data-dir", data]);
    const line = /: (win|loss), cleaned .*$/m.exec(played.out);
    const recording = readFileSync(join(data, "replays", "run-000001.tpr"));
    const game = await openGame(browser, `${url}#replay=${linkText(recording)}`, { share: false });
    const { page } = game;
    const status = await page.evaluate(() => {
      for (let i = 0; i < 400 && !(Module.tpReplay && Module.tpReplay.offering); i++) Module.tpStep(30);
      return Module.tpReplay ? { ...Module.tpReplay } : null;
    });
    check(status && status.offering && status.error === "" && status.checks === Math.floor(status.steps / 60) + 1,
          "a native recording plays in the page with every checksum matched", JSON.stringify(status));
    const expected = line ? line[0].slice(2).replace(/^(win|loss), /, "$1, ") : "";
    check(status && line && status.result === expected, "the page's replay ends as the native run did",
          `${status && status.result} / ${expected}`);
    await page.screenshot({ path: join(out, "replay-over.png") });
    const prefsDuring = await page.evaluate(() => localStorage.getItem("toothpaste/prefs.json"));
    check(prefsDuring === null, "the replay saved nothing of the game", String(prefsDuring));
    await page.touchscreen.tap(195, 422);
    await step(page, 10);
    const loaded = game.events.filter((e) => e.event === "scene");
    check(loaded.length >= 2 && loaded[loaded.length - 1].index === 1, "a tap after the replay plays its level",
          JSON.stringify(loaded.map((e) => e.name)));
    await game.context.close();
  }

  // --- a damaged link ------------------------------------------------------
  {
    const game = await openGame(browser, `${url}#replay=VFBSUAE-not-a-run`);
    await step(game.page, 10);
    const notice = await game.page.evaluate(() => document.getElementById("tp-notice")?.textContent || "");
    check(/cannot be played/.test(notice), "a damaged link is refused on the page, saying why", notice);
    check(game.events.some((e) => e.event === "scene" && e.name === "Boot"), "and the game starts as without it");
    await game.context.close();
  }
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
console.log(failures ? `${failures} check(s) failed` : "all replay checks passed");
process.exit(failures ? 1 : 0);
