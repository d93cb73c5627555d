// The page's sound in headless Chromium, under the autoplay rule phones
// apply (no audio before the player touches the page): the page makes no
// AudioContext before the first tap (a browser refuses one, and says so on
// the console), yet every sound of the content is made and uploaded in the
// frames after the first; the first tap makes the context, running, the
// game's sounds reach Web Audio after it (the music once made), and
// hiding the page pauses the game and suspends the context until the player
// is back. A tap as soon as the page shows is heard too.
//
//   node audio.mjs [SITE_DIR]     (default: ../../build/web/site)
// Exit status 0 when every check passed.
import { readdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { suspendedAudio } from "./page_hooks.mjs";
import { checker } from "./checks.mjs";
import { serve } from "./server.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || join(here, "../../build/web/site"));
// The sounds the page makes: sounds/*.json (the layers sit in a sub-folder).
const soundCount = readdirSync(join(here, "../../content/sounds")).filter((f) => f.endsWith(".json")).length;

const { check, run } = checker();

const audio = (page) => page.evaluate(() => (window.Module && Module.tpAudio ? Module.tpAudio() : null));
const frames = (page) => page.evaluate(() => (window.Module && Module.tpStatus ? Module.tpStatus.frames : 0));

// Waits for predicate while the page keeps drawing. The sounds are made a
// slice a frame, so how long they take follows the machine's frame rate (a
// busy two-core machine draws a few frames a second): the wait is counted in
// frames drawn, and gives up after mostFrames of them, or after 30 s in
// which the page drew nothing.
async function until(page, predicate, mostFrames = 600) {
  let first = null, last = -1, lastAt = Date.now();
  for (;;) {
    const value = await predicate();
    if (value) return value;
    const now = await frames(page);
    if (first === null) first = now;
    if (now !== last) {
      last = now;
      lastAt = Date.now();
    }
    if (now - first > mostFrames || Date.now() - lastAt > 30000) return value;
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
await run(async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  // The audio starts suspended, as on a phone; every buffer Web Audio is
  // asked to play is counted where it starts.
  await context.addInitScript(suspendedAudio);
  await context.addInitScript(() => {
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
  const lines = [];
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
    lines.push(m.text());
    if (m.type() === "info" && m.text().startsWith("{")) {
      try { events.push(JSON.parse(m.text())); } catch { /* not a trace line */ }
    }
  });
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  await page.goto(url);
  await until(page, async () => (await frames(page)) > 30);

  const before = await audio(page);
  check(before && before.state === "none", "before any tap the page has no AudioContext", JSON.stringify(before));
  check(before && before.plays === 0, "no effect was started before the audio could sound", JSON.stringify(before));
  const music = events.find((e) => e.event === "sound" && e.name === "music");
  check(!!music, "the level asked for its music");
  const uploaded = await until(page, async () => (await audio(page)).sounds === soundCount, 3000);
  check(uploaded, `all ${soundCount} sounds are made and uploaded before any tap`, JSON.stringify(await audio(page)));
  const made = await page.evaluate(() => window.__audioContextAt);
  check(made === undefined, "still no AudioContext once they are", `made at ${made} ms`);
  const madeLine = lines.find((t) => t.includes("sounds made over"));
  if (madeLine) console.log(`     ${madeLine}`);

  const at = await page.evaluate(() => Module.tpElementCentre("Canvas/StartScreen/View"));
  await page.touchscreen.tap(at.x, at.y);
  const resumed = await until(page, async () => (await audio(page)).state === "running");
  check(resumed, "the first tap makes it, and it runs", JSON.stringify(await audio(page)));

  // The tap's click, then what the tube meets as it runs on, started in
  // Web Audio; the music, made by now, with them.
  const heard = await until(page, async () => (await audio(page)).plays >= 2, 3000);
  check(heard, "sounds are played after the tap", JSON.stringify(await audio(page)));
  check((await audio(page)).music, "the music plays", JSON.stringify(await audio(page)));
  const started = await page.evaluate(() => window.__sourcesStarted);
  check(started > 0, "they reach Web Audio as buffer sources", `${started} started`);

  await setHidden(page, true);
  const suspended = await until(page, async () => (await audio(page)).state === "suspended");
  check(suspended, "hiding the page suspends its audio", JSON.stringify(await audio(page)));
  // Thirty frames the page draws while hidden, counted rather than timed, so
  // that a slow machine cannot pass this by drawing none.
  const playsHidden = (await audio(page)).plays;
  const framesHidden = await frames(page);
  const drew = await until(page, async () => (await frames(page)) >= framesHidden + 30);
  check(drew, "the hidden page goes on drawing", `${(await frames(page)) - framesHidden} frames`);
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
  const back = await until(page, async () => (await audio(page)).state === "running");
  check(back && events.some((e) => e.event === "resume"), "coming back resumes the game and its audio",
        JSON.stringify(await audio(page)));
  check(errors.length === 0, "the page logged no error", errors.join(" | "));
  await context.close();

  // A player who taps as soon as the page shows, while its sounds are still
  // being made (or its audio not yet made): the tap's click is made for it
  // and heard.
  const early = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  await early.addInitScript(suspendedAudio);
  const quick = await early.newPage();
  const quickErrors = [];
  quick.on("console", (m) => m.type() === "error" && quickErrors.push(m.text()));
  quick.on("pageerror", (e) => quickErrors.push(`page error: ${e.message}`));
  await quick.goto(url);
  const shown = await until(quick, () =>
    quick.evaluate(() => (window.Module && Module.tpStatus && Module.tpStatus.frames >= 1 && Module.tpElementCentre
      ? Module.tpElementCentre("Canvas/StartScreen/View") : null)));
  const atTap = await audio(quick);
  await quick.touchscreen.tap(shown.x, shown.y);
  const clicked = await until(quick, async () => (await audio(quick)).plays >= 1);
  check(clicked, "a tap at the first frames is heard", `at the tap ${JSON.stringify(atTap)}, then ${JSON.stringify(await audio(quick))}`);
  check(quickErrors.length === 0, "that page logged no error", quickErrors.join(" | "));
  await early.close();
}, async () => {
  await browser.close();
  server.close();
});
