// The page's sound in headless Chromium, under the autoplay rule phones
// apply (no audio before the player touches the page): the AudioContext of
// emscripten's OpenAL waits suspended until the first tap, the game's sounds
// reach Web Audio after it, and hiding the page pauses the game and suspends
// the context until the player is back.
//
//   node audio.mjs [SITE_DIR]     (default: ../../build/web/site)
// Exit status 0 when every check passed.
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serve } from "./server.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || join(here, "../../build/web/site"));

let failures = 0;
function check(ok, what, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ` (${detail})` : ""}`);
  if (!ok) failures++;
  return ok;
}

const audio = (page) => page.evaluate(() => (window.Module && Module.tpAudio ? Module.tpAudio() : null));
const frames = (page) => page.evaluate(() => (window.Module && Module.tpStatus ? Module.tpStatus.frames : 0));

async function until(page, predicate, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await predicate();
    if (value || Date.now() > end) return value;
    await page.waitForTimeout(50);
  }
}

// Makes the page hidden or visible as a phone's app switcher does, as far as
// the page can tell: document.hidden and a visibilitychange event.
const setHidden = (page, hidden) =>
  page.evaluate((h) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);

const { server, url } = await serve(site);
const browser = await chromium.launch({ executablePath: process.env.TP_CHROMIUM || "/usr/bin/chromium" });
try {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  // Headless Chromium lets audio start without a gesture, whatever its
  // autoplay flags: the page's AudioContext is made to start suspended, as a
  // phone's does. Every buffer Web Audio is asked to play is counted where it
  // starts.
  await context.addInitScript(() => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...args) {
        super(...args);
        this.suspend();
      }
    };
    window.__sourcesStarted = 0;
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      window.__sourcesStarted++;
      return start.apply(this, args);
    };
  });
  const page = await context.newPage();
  const events = [];
  const errors = [];
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
    if (m.type() === "info" && m.text().startsWith("{")) {
      try { events.push(JSON.parse(m.text())); } catch { /* not a trace line */ }
    }
  });
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  await page.goto(url);
  await until(page, async () => (await frames(page)) > 30);

  const before = await audio(page);
  check(before && before.state === "suspended", "before any tap the page's audio waits, suspended", JSON.stringify(before));
  check(before && before.plays === 0, "no effect was handed to OpenAL before the audio could sound", JSON.stringify(before));
  const music = events.find((e) => e.event === "sound" && e.name === "music");
  check(!!music, "the level asked for its music");

  const at = await page.evaluate(() => Module.tpElementCentre("Canvas/StartScreen/View"));
  await page.touchscreen.tap(at.x, at.y);
  const resumed = await until(page, async () => (await audio(page)).state === "running");
  check(resumed, "the first tap resumes it", JSON.stringify(await audio(page)));

  // The tap's click, then what the tube meets as it runs on: handed to
  // OpenAL, started in Web Audio.
  const heard = await until(page, async () => (await audio(page)).plays >= 2, 30000);
  check(heard, "sounds are played after the tap", JSON.stringify(await audio(page)));
  const started = await page.evaluate(() => window.__sourcesStarted);
  check(started > 0, "they reach Web Audio as buffer sources", `${started} started`);

  await setHidden(page, true);
  const suspended = await until(page, async () => (await audio(page)).state === "suspended", 5000);
  check(suspended, "hiding the page suspends its audio", JSON.stringify(await audio(page)));
  const playsHidden = (await audio(page)).plays;
  await page.waitForTimeout(500);
  check((await audio(page)).plays === playsHidden, "no effect is played while the page is hidden");

  check(events.some((e) => e.event === "pause"), "the game paused with the page");

  // Back on the page the game waits for a tap to continue; that tap brings
  // the sound back with the game.
  await setHidden(page, false);
  await page.waitForTimeout(300);
  if (!events.some((e) => e.event === "resume")) {
    const box = await page.evaluate(() => {
      const r = document.getElementById("canvas").getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await page.touchscreen.tap(box.x, box.y);
  }
  const back = await until(page, async () => (await audio(page)).state === "running", 5000);
  check(back && events.some((e) => e.event === "resume"), "coming back resumes the game and its audio",
        JSON.stringify(await audio(page)));
  check(errors.length === 0, "the page logged no error", errors.join(" | "));
} catch (e) {
  check(false, "the test ran to its end", e.stack || String(e));
} finally {
  await browser.close();
  server.close();
}
console.log(failures ? `${failures} checks failed` : "all checks passed");
process.exit(failures ? 1 : 0);
