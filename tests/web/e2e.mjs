// End-to-end test of the web build in headless Chromium: the page loads and
// draws the level at a phone's size, taps and drags reach the game where
// they land, leaving the page pauses the game until a tap, settings survive
// a reload through localStorage, damaged saved preferences do not stop the
// game, vibration and the privacy link reach the browser, a desktop mouse
// plays too, the game starts and plays with its server stopped, and a build
// published during a visit leaves no offline copy that mixes two builds.
//
// The game's clock is pinned (window.__tpPinClock): the page draws at the
// browser's pace but the game moves only when the test steps it
// (Module.tpStep, 1/60 s a step), so a three-second drag is three seconds of
// play however slow the machine is.
//
//   node e2e.mjs [SITE_DIR]     (default: ../../build/web/site)
// Screenshots go to TP_WEB_OUT (default: out/ beside this file).
// Exit status 0 when every check passed.
import { spawnSync } from "node:child_process";
import { appendFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import http from "node:http";
import { brotliCompressSync, brotliDecompressSync, gunzipSync, gzipSync } from "node:zlib";
import { recordFirstFrame, recordLongTasks } from "./page_hooks.mjs";
import { serve, serveAsPublished } from "./server.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || join(here, "../../build/web/site"));
const out = resolve(process.env.TP_WEB_OUT || join(here, "out"));
const kPrefsKey = "toothpaste/prefs.json";
// The site's files: the page and its worker at the top, the rest in the
// folder of the version being served.
const siteVersion = () => readFileSync(join(site, "version.txt"), "utf8").trim();
const siteFile = (name) => join(site, ["index.html", "sw.js"].includes(name) ? name : `${siteVersion()}/${name}`);
const kPhone = { width: 390, height: 844 };
const kPhoneRatio = 2;
// The game's screen is this many pixels wide on every device (engine/host.h).
const kGameWidth = 540;

let failures = 0;
function check(ok, what, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ` (${detail})` : ""}`);
  if (!ok) failures++;
  return ok;
}

// A page of the game with what it says collected: console lines, trace
// events (JSON lines on console.info), errors, and the calls it makes to
// window.open and navigator.vibrate (recorded, not carried out).
async function openGame(browser, url, options, initScript) {
  const context = await browser.newContext(options);
  if (initScript) await context.addInitScript(initScript);
  await context.addInitScript(() => {
    window.__tpPinClock = true;
    window.__opened = [];
    window.open = (...args) => { window.__opened.push(args); return null; };
    window.__vibrations = [];
    navigator.vibrate = (ms) => { window.__vibrations.push(ms); return true; };
  });
  const page = await context.newPage();
  const game = { context, page, errors: [], warnings: [], events: [] };
  page.on("console", (m) => {
    const text = m.text();
    if (m.type() === "error") game.errors.push(text);
    if (m.type() === "warning" && text.startsWith("[warning]")) game.warnings.push(text);
    if (m.type() === "info" && text.startsWith("{")) {
      try { game.events.push(JSON.parse(text)); } catch { /* not a trace line */ }
    }
  });
  page.on("pageerror", (e) => game.errors.push(`page error: ${e.message}`));
  await page.goto(url);
  await ready(page);
  return game;
}

// The game has started in the page: its hooks are there and a frame was shown.
const ready = (page) => page.waitForFunction(() => window.Module && Module.tpStep && Module.tpStatus, null, { timeout: 60000 });

const status = (page) => page.evaluate(() => window.Module && Module.tpStatus ? { ...Module.tpStatus } : null);

// Displayed frames (the page's own pace; the game does not move with them).
async function waitFrames(page, count, timeout = 60000) {
  const start = (await status(page))?.frames || 0;
  await page.waitForFunction((n) => window.Module && Module.tpStatus && Module.tpStatus.frames >= n, start + count, { timeout });
}

// Game steps of 1/60 s, run at once; then a frame is shown, so a screenshot
// sees them.
async function step(page, count) {
  const ran = await page.evaluate((n) => Module.tpStep(n), count);
  await waitFrames(page, 1);
  return ran;
}

async function waitEvent(game, predicate, timeout = 5000) {
  const until = Date.now() + timeout;
  for (;;) {
    const found = game.events.find(predicate);
    if (found || Date.now() > until) return found;
    await game.page.waitForTimeout(50);
  }
}

const centre = (page, path) => page.evaluate((p) => Module.tpElementCentre(p), path);

async function tapElement(game, path) {
  const at = await centre(game.page, path);
  if (!at) return false;
  await game.page.touchscreen.tap(at.x, at.y);
  await step(game.page, 3);
  return true;
}

// Colour spread of a screenshot, decoded by the browser: the share of the
// most common colour and how many colours there are (4 bits a channel).
async function pictureStats(page, png) {
  return page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext("2d");
    g.drawImage(bitmap, 0, 0);
    const data = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const counts = new Map();
    for (let i = 0; i < data.length; i += 4) {
      const key = ((data[i] >> 4) << 8) | ((data[i + 1] >> 4) << 4) | (data[i + 2] >> 4);
      counts.set(key, (counts.get(key) || 0) + 1);
    }
    const pixels = data.length / 4;
    return { width: bitmap.width, height: bitmap.height, colours: counts.size, dominant: Math.max(...counts.values()) / pixels };
  }, png.toString("base64"));
}

async function pictureDifference(page, a, b) {
  return page.evaluate(async ([x, y]) => {
    const decode = async (b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = canvas.getContext("2d");
      g.drawImage(bitmap, 0, 0);
      return g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    };
    const [p, q] = [await decode(x), await decode(y)];
    let differing = 0;
    for (let i = 0; i < p.length; i += 4)
      if (Math.abs(p[i] - q[i]) + Math.abs(p[i + 1] - q[i + 1]) + Math.abs(p[i + 2] - q[i + 2]) > 48) differing++;
    return differing / (p.length / 4);
  }, [a.toString("base64"), b.toString("base64")]);
}

// The canvas alone (a wide window has black bars beside it), as last drawn.
async function screenshot(page, name) {
  await waitFrames(page, 1);
  const clip = await page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  return page.screenshot({ path: join(out, name), clip });
}

function storedPrefs(text) {
  try { return JSON.parse(text).values; } catch { return null; }
}

// The drawing buffer is the canvas's CSS size times the device's pixel ratio,
// or times a lower ratio the page chose because frames missed their time,
// with its reason given.
function checkDrawingScale(s, css, device) {
  const ratio = s.pixelRatio;
  const sized = Math.abs(s.width - Math.round(css.width * ratio)) <= 1 && Math.abs(s.height - Math.round(css.height * ratio)) <= 1;
  const why = ratio === device ? "the device's" : `lowered: ${s.scaleReason}`;
  check(sized && s.deviceRatio === device && (ratio === device || (ratio < device && s.scaleReason !== "")),
        `the drawing buffer is the viewport times the pixel ratio (${device}, or lower with a reason)`,
        `${s.width}x${s.height} at ${ratio}, ${why}`);
}

// --- a phone of three device pixels per CSS pixel ------------------------------
async function sharpPhone(browser, url) {
  console.log("# phone, 390x844 CSS pixels at 3 device pixels each");
  const game = await openGame(browser, url, { viewport: kPhone, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  const { page } = game;
  await step(page, 30);
  checkDrawingScale(await status(page), kPhone, 3);
  // Some windows of the measure at the browser's own pace (up to 15 s each:
  // a software renderer draws a few frames a second at 1170x2532), then the
  // scale it settled at on this machine's renderer.
  for (let i = 0; i < 6; i++) {
    try { await waitFrames(page, 30, 15000); } catch { break; }
  }
  const s = await status(page);
  checkDrawingScale(s, kPhone, 3);
  console.log(`     settled at ${s.pixelRatio} drawing pixels a CSS pixel (${s.width}x${s.height})` +
              (s.scaleReason ? `: ${s.scaleReason}` : ""));
  await screenshot(page, "phone-ratio-3.png");
  check(game.errors.length === 0, "no console errors at a ratio of 3", game.errors.join(" | "));
  await game.context.close();
}

// --- phone: first load, the start screen, settings, a tap, a drag ----------
async function phone(browser, url) {
  console.log("# phone, 390x844 CSS pixels at 2 device pixels each, touch");
  const game = await openGame(browser, url, { viewport: kPhone, deviceScaleFactor: kPhoneRatio, hasTouch: true, isMobile: true });
  const { page } = game;
  const loadStart = Date.now();
  await step(page, 30);
  console.log(`     first 30 steps after ${Date.now() - loadStart} ms`);

  const s = await status(page);
  checkDrawingScale(s, kPhone, kPhoneRatio);
  const layout = await page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    const e = document.documentElement;
    return { left: r.left, top: r.top, width: r.width, height: r.height,
             scrolls: e.scrollWidth > innerWidth || e.scrollHeight > innerHeight, title: document.title,
             background: getComputedStyle(document.body).backgroundColor };
  });
  check(layout.left === 0 && layout.top === 0 && layout.width === kPhone.width && layout.height === kPhone.height,
        "the canvas fills the viewport", JSON.stringify(layout));
  check(!layout.scrolls, "the page does not scroll");
  check(layout.title === "Toothpaste" && layout.background === "rgb(27, 51, 80)", "title and the game's blue behind",
        `${layout.title}, ${layout.background}`);

  const level = await waitEvent(game, (e) => e.event === "scene" && e.name === "Level 1");
  check(!!level, "the boot scene leads to Level 1");
  check(!!(await waitEvent(game, (e) => e.event === "phase" && e.phase === "Start")), "the level waits in its start phase");
  check(!!(await centre(page, "Canvas/StartScreen/View")), "the start screen is shown");

  const start = await screenshot(page, "phone-start.png");
  const startStats = await pictureStats(page, start);
  check(startStats.width === s.width && startStats.height === s.height, "the screenshot has the drawing buffer's size",
        `${startStats.width}x${startStats.height}`);
  check(startStats.dominant < 0.5 && startStats.colours > 50, "the start screen is a picture, not one colour",
        `${startStats.colours} colours, the most common on ${(startStats.dominant * 100).toFixed(1)}%`);

  // A tap counts once, where it lands: the pointer the game sees is in the
  // pixels of its 540-pixel-wide screen, from the bottom-left corner.
  const gameHeight = Math.round(s.height * kGameWidth / s.width);
  const toGame = (x, y) => ({ x: x * kGameWidth / kPhone.width, y: gameHeight - y * gameHeight / kPhone.height });
  const landed = (now, x, y) => Math.abs(now.pointerX - toGame(x, y).x) < 1 && Math.abs(now.pointerY - toGame(x, y).y) < 1;
  const presses = s.presses;
  const gear = await centre(page, "Canvas/SettingsButton");
  await page.touchscreen.tap(gear.x, gear.y);
  await step(page, 3);
  let now = await status(page);
  check(now.presses === presses + 1, "one tap is one press", `${now.presses - presses} presses`);
  check(landed(now, gear.x, gear.y),
        "the game sees the tap where it landed",
        `CSS (${gear.x.toFixed(1)}, ${gear.y.toFixed(1)}) -> game (${now.pointerX.toFixed(1)}, ${now.pointerY.toFixed(1)})`);
  check(!!(await centre(page, "Canvas/SettingsPanel/HapticOff")), "the settings button opens the settings, vibration on");
  await screenshot(page, "phone-settings.png");

  await tapElement(game, "Canvas/SettingsPanel/PrivacyPolicy");
  const opened = await page.evaluate(() => window.__opened);
  check(opened.length === 1 && /^https?:\/\//.test(opened[0][0]) && opened[0][1] === "_blank" && opened[0][2] === "noopener",
        "the privacy policy opens in a new browsing context without a handle on the game", JSON.stringify(opened));

  await tapElement(game, "Canvas/SettingsButton");
  check(!(await centre(page, "Canvas/SettingsPanel/HapticOff")), "the settings button closes the settings");

  await tapElement(game, "Canvas/StartScreen/View");
  check(!!(await waitEvent(game, (e) => e.event === "phase" && e.phase === "Game")), "a tap on the start screen starts the level");

  // Leaving the page pauses the game: no steps, the finger let go, an
  // overlay until a tap, which the game does not get.
  const cdp = await game.context.newCDPSession(page);
  const y = 640;
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: 195, y }] });
  await step(page, 2);
  const held = await status(page);
  await page.evaluate(() => window.dispatchEvent(new Event("blur")));
  const idle = await page.evaluate(() => Module.tpStep(30));
  const away = await status(page);
  check(held.held && away.paused && idle === 0 && away.steps === held.steps, "leaving the page pauses the game",
        `held ${held.held}, paused ${away.paused}, ${idle} steps run`);
  const pausedPicture = await screenshot(page, "phone-paused.png");
  // Nothing moves while paused: the picture is drawn once, then the page
  // rests (no WebGL draws in ten animation frames) and still shows it.
  const pausedDraws = await page.evaluate(async () => {
    const gl = document.getElementById("canvas").getContext("webgl2");
    const names = ["drawElements", "drawElementsInstanced", "drawArrays", "clear", "blitFramebuffer"];
    let count = 0;
    for (const name of names) gl[name] = function(...args) { count++; return Object.getPrototypeOf(gl)[name].apply(this, args); };
    await new Promise((done) => { let n = 0; const f = () => (++n >= 10 ? done() : requestAnimationFrame(f)); requestAnimationFrame(f); });
    for (const name of names) delete gl[name];
    return count;
  });
  const restingPicture = await screenshot(page, "phone-paused-resting.png");
  check(pausedDraws === 0 && restingPicture.equals(pausedPicture), "a paused game draws nothing more and its picture stays",
        `${pausedDraws} WebGL calls in ten frames`);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await page.evaluate(() => window.dispatchEvent(new Event("focus")));
  check((await status(page)).paused, "coming back waits for a tap");
  await page.touchscreen.tap(195, 400);
  // Back in a level in play: a count of a second (60 steps) first, in which
  // the game takes no step.
  await waitFrames(page, 1);
  const counting = !!(await centre(page, "CountIn/Label"));
  await screenshot(page, "phone-count-in.png");
  const during = await page.evaluate(() => Module.tpStep(60));
  const counted = await status(page);
  check(counting && during === 0 && counted.steps === held.steps && !(await centre(page, "CountIn/Label")),
        "a tap continues after a count of a second, the game held meanwhile",
        `count shown ${counting}, ${during} steps run in it, ${counted.steps - held.steps} steps`);
  await step(page, 1);
  const back = await status(page);
  check(!back.paused && !back.held && back.steps === held.steps + 1 && back.presses === held.presses,
        "a tap continues, the held finger was let go and the tap is not the game's",
        `paused ${back.paused}, held ${back.held}, ${back.steps - held.steps} steps, ${back.presses - held.presses} presses`);
  check(!!(await waitEvent(game, (e) => e.event === "pause")) && !!(await waitEvent(game, (e) => e.event === "resume")),
        "the pause and the resume are traced");

  // Steer: a finger held down and swept from side to side for three seconds
  // of play: a step after every move. The touches are made in the page, all
  // in one go: sent one by one from here each would wait for a frame to be
  // drawn, minutes on a slow machine.
  const xs = [];
  for (let i = 0; i <= 180; i++) xs.push(195 + 150 * Math.sin((i / 180) * 4 * Math.PI));
  const seen = await page.evaluate(([xs, y]) => {
    const canvas = document.getElementById("canvas");
    const touch = (type, x) => {
      const t = new Touch({ identifier: 7, target: canvas, clientX: x, clientY: y });
      const ended = type === "touchend";
      canvas.dispatchEvent(new TouchEvent(type, { touches: ended ? [] : [t], changedTouches: [t], cancelable: true, bubbles: true }));
    };
    const seen = [];
    touch("touchstart", xs[0]);
    for (let i = 1; i < xs.length; i++) {
      touch("touchmove", xs[i]);
      Module.tpStep(1);
      if (i % 30 === 15) seen.push({ i, x: Module.tpStatus.pointerX, y: Module.tpStatus.pointerY });
    }
    window.__endDrag = () => touch("touchend", xs[xs.length - 1]);
    return seen;
  }, [xs, y]);
  const mapped = seen.length === 6 && seen.every((p) => landed({ pointerX: p.x, pointerY: p.y }, xs[p.i], y));
  const playing = await screenshot(page, "phone-playing.png");
  await page.evaluate(() => window.__endDrag());
  await step(page, 3);
  check(mapped, "the game follows the finger where it is during the drag", JSON.stringify(seen));
  now = await status(page);
  check(now.presses === presses + 6, "the drag is one more press", `${now.presses - presses} presses in all`);
  const playStats = await pictureStats(page, playing);
  const moved = await pictureDifference(page, start, playing);
  check(playStats.dominant < 0.5 && moved > 0.2, "the level moved on while steering",
        `${(moved * 100).toFixed(0)}% of the picture changed, ${playStats.colours} colours`);
  const cleaned = game.events.filter((e) => e.event === "haptic").length;
  const vibrations = await page.evaluate(() => window.__vibrations);
  check(vibrations.length === cleaned && vibrations.every((ms) => [10, 20, 40].includes(ms)),
        "every haptic pulse of the game vibrates the phone", `${cleaned} pulses, vibrations ${JSON.stringify(vibrations)}`);
  check(cleaned > 0, "steering through the teeth gave haptic pulses", `${cleaned}`);

  // A level lost to a hole offers a replay, which loads it again.
  if (await centre(page, "Canvas/LosePanel/View/Replay")) {
    const loads = () => game.events.filter((e) => e.event === "scene" && e.name === "Level 1").length;
    const before = loads();
    await tapElement(game, "Canvas/LosePanel/View/Replay");
    for (let i = 0; i < 100 && loads() === before; i++) await step(page, 1);
    await step(page, 3);
    check(loads() === before + 1 && !!(await centre(page, "Canvas/StartScreen/View")), "replay after a loss loads the level again");
  } else {
    await page.reload();
    await ready(page);
    await step(page, 30);
  }

  // Settings persist: vibration off, reload, still off.
  await tapElement(game, "Canvas/SettingsButton");
  const toggled = await tapElement(game, "Canvas/SettingsPanel/HapticOff");
  const saved = storedPrefs(await page.evaluate((k) => localStorage.getItem(k), kPrefsKey));
  check(toggled && saved && saved.Haptic === 1, "turning vibration off is saved in localStorage at once", JSON.stringify(saved));
  await page.reload();
  game.events.length = 0;
  await ready(page);
  await step(page, 30);
  await tapElement(game, "Canvas/SettingsButton");
  check(!!(await centre(page, "Canvas/SettingsPanel/HapticOn")) && !(await centre(page, "Canvas/SettingsPanel/HapticOff")),
        "after a reload vibration is still off");
  await screenshot(page, "phone-after-reload.png");
  check(game.errors.length === 0, "the page logged no error", game.errors.slice(0, 5).join(" | "));
  await game.context.close();
}

// --- stored preferences: kept, or set aside when damaged ------------------------
// --- a notch: the safe area's insets keep the interface clear ------------
// Playwright cannot give a page a notch, so the test stands one in through
// the custom properties the page's probe reads before env(safe-area-inset-*).
async function notch(browser, url) {
  console.log("# a phone with a notch and a home bar (47 and 34 CSS pixels)");
  const game = await openGame(browser, url, { viewport: kPhone, deviceScaleFactor: kPhoneRatio, hasTouch: true, isMobile: true });
  const { page } = game;
  await step(page, 30);
  // In play, where the gauge at the bottom shows.
  await tapElement(game, "Canvas/StartScreen/View");
  const viewport = await page.evaluate(() => document.querySelector('meta[name="viewport"]').content);
  check(/viewport-fit=cover/.test(viewport), "the page asks to be drawn under a notch", viewport);
  const before = { top: await centre(page, "Canvas/SettingsButton"), bottom: await centre(page, "Canvas/PasteGauge") };
  await page.evaluate(() => {
    document.documentElement.style.setProperty("--tp-safe-top", "47px");
    document.documentElement.style.setProperty("--tp-safe-bottom", "34px");
    window.dispatchEvent(new Event("resize"));
  });
  await step(page, 2);
  const after = { top: await centre(page, "Canvas/SettingsButton"), bottom: await centre(page, "Canvas/PasteGauge") };
  const read = await page.evaluate(() => ({ ...Module.tpSafeArea }));
  check(read.top === 47 && read.bottom === 34 && read.left === 0 && read.right === 0, "the page reads the insets",
        JSON.stringify(read));
  const down = after.top && before.top ? after.top.y - before.top.y : NaN;
  const up = after.bottom && before.bottom ? before.bottom.y - after.bottom.y : NaN;
  check(Math.abs(down - 47) < 1 && Math.abs(up - 34) < 1,
        "the interface moves in by the insets: the top row below the notch, the gauge above the home bar",
        `top row ${down.toFixed(1)} px down, gauge ${up.toFixed(1)} px up`);
  check(Math.abs(after.top.x - before.top.x) < 0.5, "nothing moves sideways for insets at the top and bottom");
  await screenshot(page, "phone-notch.png");
  // Turned to the side: the insets move to the left edge; the caption at
  // the top left moves right, out from under it.
  const caption = await centre(page, "Canvas/LevelCaption");
  await page.evaluate(() => {
    const e = document.documentElement.style;
    e.setProperty("--tp-safe-top", "0px");
    e.setProperty("--tp-safe-bottom", "0px");
    e.setProperty("--tp-safe-left", "30px");
    window.dispatchEvent(new Event("orientationchange"));
  });
  await step(page, 2);
  const moved = await centre(page, "Canvas/LevelCaption");
  check(caption && moved && moved.x > caption.x + 15, "an inset at the left moves the caption right",
        caption && moved ? `${caption.x.toFixed(1)} to ${moved.x.toFixed(1)}` : "not found");
  check(game.errors.length === 0, "the page logged no error", game.errors.slice(0, 5).join(" | "));
  await game.context.close();
}

async function storedPreferences(browser, url) {
  console.log("# stored preferences");
  const cases = [
    { name: "a saved level and coins", text: JSON.stringify({ format: "toothpaste-prefs", version: 1, values: { CurrentScene: 2, PlayerMoney: 250 } }),
      scene: "Level 2", damaged: false },
    { name: "damaged text", text: "{\"format\": \"toothpaste-prefs\", \"values\": {\"PlayerMoney\"", scene: "Level 1", damaged: true },
  ];
  for (const c of cases) {
    const game = await openGame(browser, url, { viewport: kPhone, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
    const { page } = game;
    await step(page, 5);
    await page.evaluate(([k, v]) => { localStorage.clear(); localStorage.setItem(k, v); }, [kPrefsKey, c.text]);
    await page.reload();
    game.events.length = 0;
    await ready(page);
    await step(page, 30);
    const scene = await waitEvent(game, (e) => e.event === "scene" && e.index > 0);
    check(scene && scene.name === c.scene, `${c.name}: the game starts at ${c.scene}`, scene ? scene.name : "no level");
    const storage = await page.evaluate(() => ({ ...localStorage }));
    if (c.damaged) {
      check(storage[`${kPrefsKey}.damaged`] === c.text && !(kPrefsKey in storage),
            `${c.name}: kept aside in localStorage, out of the game's way`, JSON.stringify(storage));
      check(game.warnings.some((w) => w.includes("damaged")), `${c.name}: one warning says so`, game.warnings.join(" | "));
      await tapElement(game, "Canvas/SettingsButton");
      await tapElement(game, "Canvas/SettingsPanel/HapticOff");
      const saved = storedPrefs(await page.evaluate((k) => localStorage.getItem(k), kPrefsKey));
      check(saved && saved.Haptic === 1, `${c.name}: the next change saves fresh preferences`, JSON.stringify(saved));
    } else {
      const coins = await page.evaluate(() => Module.tpElementCentre("Canvas/Coins/Amount"));
      check(!!coins && storage[kPrefsKey] === c.text, `${c.name}: left as it was`);
      await screenshot(page, "phone-level-2.png");
    }
    check(game.errors.length === 0, `${c.name}: no error`, game.errors.slice(0, 5).join(" | "));
    await game.context.close();
  }
}

// --- desktop: a mouse, a landscape window -----------------------------------------
async function desktop(browser, url) {
  console.log("# desktop, 1280x720, mouse");
  const game = await openGame(browser, url, { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 });
  const { page } = game;
  await step(page, 30);
  const layout = await page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { left: r.left, width: r.width, height: r.height };
  });
  check(layout.height === 720 && Math.abs(layout.width - 540) < 1 && Math.abs(layout.left - (1280 - layout.width) / 2) < 1,
        "a landscape window shows a 3:4 column in the middle", JSON.stringify(layout));
  const before = (await status(page)).presses;
  const at = await centre(page, "Canvas/StartScreen/View");
  await page.mouse.click(at.x, at.y);
  await step(page, 3);
  check(!!(await waitEvent(game, (e) => e.event === "phase" && e.phase === "Game")), "a click starts the level");
  const s = await status(page);
  // The column is 540 pixels wide, as the game's screen.
  const k = kGameWidth / layout.width;
  check(s.presses === before + 1 && Math.abs(s.pointerX - (at.x - layout.left) * k) < 1 && Math.abs(s.pointerY - (720 - at.y) * k) < 1,
        "a click is one press, where it landed", `${s.presses - before} presses at (${s.pointerX}, ${s.pointerY})`);
  await page.mouse.move(at.x - 120, 500, { steps: 30 });
  await page.keyboard.press("ArrowLeft");
  await step(page, 10);
  await screenshot(page, "desktop-playing.png");

  // A resized window: the column and its drawing buffer follow.
  await page.setViewportSize({ width: 800, height: 600 });
  await waitFrames(page, 3);
  const resized = await status(page);
  check(resized.width === Math.round(600 * 0.75) && resized.height === 600, "a resize changes the drawing buffer",
        `${resized.width}x${resized.height}`);
  await page.setViewportSize({ width: 1280, height: 720 });
  await waitFrames(page, 3);

  // The GPU taken away and given back: the game draws again.
  const lostAt = (await status(page)).frames;
  await page.evaluate(() => {
    window.__loseContext = document.getElementById("canvas").getContext("webgl2").getExtension("WEBGL_lose_context");
    window.__loseContext.loseContext();
  });
  await waitFrames(page, 5);
  await page.evaluate(() => window.__loseContext.restoreContext());
  await waitFrames(page, 10);
  const back = await pictureStats(page, await screenshot(page, "desktop-restored.png"));
  check(back.dominant < 0.5 && back.colours > 50 && (await status(page)).frames > lostAt + 15,
        "after a lost WebGL context is restored the game draws again", `${back.colours} colours`);
  check(game.warnings.some((w) => w.includes("context was lost")), "the lost context is reported as a warning");
  check(game.errors.length === 0, "the page logged no error", game.errors.slice(0, 5).join(" | "));
  await game.context.close();
}

// --- the download and the start: sizes as sent, time to the first frame -------
// What a first visit downloads before it plays, gzipped as serve.sh sends
// it: at most 311 KB (311,000 bytes), just above the 311.0 KB (310,961 bytes) now sent
// (docs/performance.md), so that any growth shows. The aim was 250 KB; the
// art adds 28.4 KB (its meshes and icons as content, their reader as code)
// and the replays, the text fitting and the other work of that round some
// 20 KB of code. The icons, which the offline
// copy fetches after the game has started (and a browser for its tab), are
// listed beside it.
const kMostDownloadBytes = 311 * 1000;
const kPageFiles = ["index.html", "toothpaste.js", "toothpaste.wasm", "toothpaste.data", "sw.js", "manifest.webmanifest"];
const kIconFiles = ["icon-192.png", "icon-512.png", "icon-maskable-512.png"];

function downloadSize() {
  console.log("# download");
  // The copy serve.sh sends for the coding (gzip or br), else the file packed here.
  const sent = (name, suffix) => {
    const file = siteFile(name);
    if (existsSync(file + suffix)) return readFileSync(file + suffix).length;
    const body = readFileSync(file);
    return (suffix === ".br" ? brotliCompressSync(body) : gzipSync(body, { level: 9 })).length;
  };
  const totals = {};
  for (const [suffix, coding] of [[".gz", "gzipped"], [".br", "as brotli"]]) {
    let total = 0;
    const parts = [];
    for (const name of kPageFiles) {
      const packed = sent(name, suffix);
      total += packed;
      parts.push(`${name} ${(packed / 1000).toFixed(1)}`);
    }
    totals[suffix] = total;
    console.log(`     ${parts.join(", ")} KB ${coding}`);
  }
  const total = totals[".gz"];
  const icons = kIconFiles.reduce((sum, name) => sum + readFileSync(siteFile(name)).length, 0);
  console.log(`     the icons ${(icons / 1000).toFixed(1)} KB more`);
  // Browsers take brotli over HTTPS only (and some on this machine's own
  // address): a phone on serve.sh's plain HTTP gets the gzip copies, so those
  // are what is held to the limit.
  check(total <= kMostDownloadBytes, `the first visit downloads at most ${kMostDownloadBytes / 1000} KB gzipped`,
        `${(total / 1000).toFixed(1)} KB`);
  console.log(`     download: ${(total / 1000).toFixed(1)} KB gzipped (${total} bytes), ${(totals[".br"] / 1000).toFixed(1)} KB as brotli (${totals[".br"]} bytes), with the icons ${((total + icons) / 1000).toFixed(1)} KB`);
}

// The copies as serve.sh sends them: brotli to a client that takes it, gzip
// to one that takes only that; and which one this browser is sent.
async function packedCopies(browser, url) {
  console.log("# packed copies");
  const get = (path, accept) => new Promise((done, fail) => {
    http.get(new URL(path, url), { headers: { "Accept-Encoding": accept } }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => done({ coding: res.headers["content-encoding"], body: Buffer.concat(chunks) }));
    }).on("error", fail);
  });
  for (const name of ["toothpaste.wasm", "toothpaste.js"]) {
    const path = `${siteVersion()}/${name}`;
    const br = await get(path, "gzip, deflate, br");
    const gz = await get(path, "gzip, deflate");
    check(br.coding === "br" && brotliDecompressSync(br.body).equals(readFileSync(siteFile(name))) &&
          gz.coding === "gzip" && gunzipSync(gz.body).equals(readFileSync(siteFile(name))),
          `${name}: brotli to a client that takes it, gzip to one that does not`,
          `${br.coding} ${br.body.length} B, ${gz.coding} ${gz.body.length} B`);
  }
  const context = await browser.newContext();
  const page = await context.newPage();
  const codings = [];
  page.on("response", async (r) => {
    if (r.url().includes("toothpaste.wasm")) codings.push((await r.allHeaders())["content-encoding"] || "none");
  });
  await page.goto(url);
  await ready(page);
  console.log(`     this browser on ${new URL(url).host} is sent the WebAssembly as ${codings.join(", ") || "nothing"}`);
  await context.close();
}

// Milliseconds from the navigation to the first frame drawn (the page hides
// its "Loading" line then), and the longest task of the page's main thread
// from the navigation until the level has been drawn for a while (20 frames),
// recorded, never judged: both depend on the machine.
async function firstFrame(browser, url) {
  console.log("# first frame");
  const times = [];
  const longest = [];
  for (let i = 0; i < 3; i++) {
    const context = await browser.newContext({ viewport: kPhone, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
    await context.addInitScript(recordFirstFrame, "__firstFrameMs");
    await context.addInitScript(recordLongTasks, "__longTasks");
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.__firstFrameMs !== undefined, null, { timeout: 60000 });
    times.push(await page.evaluate(() => window.__firstFrameMs));
    await page.waitForFunction(() => window.Module && Module.tpStatus && Module.tpStatus.frames >= 20, null, { timeout: 60000 });
    const tasks = await page.evaluate(() => window.__longTasks);
    const most = tasks.reduce((m, t) => (t.duration > m.duration ? t : m), { start: 0, duration: 0 });
    longest.push(most);
    await context.close();
  }
  times.sort((a, b) => a - b);
  console.log(`     first frame after ${times.map((t) => t.toFixed(0)).join(", ")} ms (median ${times[1].toFixed(0)} ms; aim: 150 ms)`);
  console.log(`     longest main-thread task ${longest.map((t) => `${t.duration.toFixed(0)} ms (at ${t.start.toFixed(0)})`).join(", ")} (aim: under 200 ms); load average ${loadavg()[0].toFixed(1)}`);
}

// --- installable: the manifest and its icons ---------------------------------------
async function installable(browser, url) {
  console.log("# installable");
  const game = await openGame(browser, url, { viewport: kPhone, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
  const { page } = game;
  await waitFrames(page, 3);
  const found = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    if (!link) return null;
    const response = await fetch(link.href);
    const manifest = await response.json();
    const icons = [];
    for (const icon of manifest.icons || []) {
      const image = new Image();
      image.src = new URL(icon.src, link.href).href;
      try { await image.decode(); } catch { /* a size of 0 says so */ }
      icons.push({ sizes: icon.sizes, type: icon.type, width: image.naturalWidth, height: image.naturalHeight });
    }
    return { type: response.headers.get("Content-Type"), manifest, icons, href: link.href,
             theme: document.querySelector('meta[name="theme-color"]').content };
  });
  check(!!found, "the page links a web app manifest");
  if (!found) return game.context.close();
  const m = found.manifest;
  check(found.type === "application/manifest+json", "the manifest is served as one", found.type);
  check(m.name === "Toothpaste" && m.short_name === "Toothpaste" && m.display === "standalone" && m.orientation === "portrait",
        "name, short name, standalone, portrait", JSON.stringify(m));
  check(/^#[0-9a-f]{6}$/i.test(m.theme_color) && /^#[0-9a-f]{6}$/i.test(m.background_color) && found.theme === m.theme_color,
        "theme and background colours, the page's theme the manifest's", `${m.theme_color}, ${m.background_color}, ${found.theme}`);
  // The manifest is in the version's folder; "../" is the page's.
  const pageFolder = new URL("./", url).href;
  check(new URL(m.start_url, found.href).href === pageFolder && new URL(m.scope, found.href).href === pageFolder,
        "it starts and stays in the page's folder", `${m.start_url}, ${m.scope} from ${found.href}`);
  for (const size of [192, 512]) {
    const icon = found.icons.find((i) => i.sizes === `${size}x${size}`);
    check(!!icon && icon.type === "image/png" && icon.width === size && icon.height === size,
          `a ${size} px icon that loads at its size`, JSON.stringify(icon));
  }
  check(game.errors.length === 0, "the page logged no error", game.errors.slice(0, 5).join(" | "));
  await game.context.close();
}

// Waits until a service worker controls the page; false after the timeout.
async function controlled(page, timeout = 30000) {
  try {
    await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null, null, { timeout });
    return true;
  } catch {
    return false;
  }
}

const pageVersion = (page) => page.evaluate(() => document.querySelector('meta[name="toothpaste-version"]').content);

// Whether anything answers at the address.
function answers(url) {
  return new Promise((done) => {
    const request = http.get(url, (res) => { res.resume(); done(true); });
    request.on("error", () => done(false));
    request.setTimeout(10000, () => { request.destroy(); done(false); });
  });
}

// What the page's offline copies hold, cache by cache: the version the kept
// page names, and the version folders of every other file kept.
const keptVersions = (page) => page.evaluate(async () => {
  const kept = {};
  for (const name of await caches.keys()) {
    if (!name.startsWith("toothpaste-")) continue;
    const cache = await caches.open(name);
    const entry = { page: null, folders: [], files: 0 };
    for (const request of await cache.keys()) {
      const path = new URL(request.url).pathname;
      const inFolder = /\/([0-9a-f]{16})\/[^/]+$/.exec(path);
      if (inFolder) {
        if (!entry.folders.includes(inFolder[1])) entry.folders.push(inFolder[1]);
        entry.files++;
      } else {
        const text = await (await cache.match(request)).text();
        entry.page = (/<meta name="toothpaste-version" content="([0-9a-f]+)">/.exec(text) || [])[1] || "?";
      }
    }
    kept[name.slice("toothpaste-".length)] = entry;
  }
  return kept;
});

// Every cache holds one version whole: its page, its seven files (the three
// icons among them), nothing of another.
function unmixed(kept) {
  return Object.entries(kept).every(([version, e]) =>
    e.page === version && e.folders.length === 1 && e.folders[0] === version && e.files === 7);
}

// --- offline: the game starts and plays with its server stopped --------------------
async function offline(browser) {
  console.log("# offline, after a first visit, the server stopped");
  const served = await serveAsPublished(site);
  const { url } = served;
  try {
    const game = await openGame(browser, url, { viewport: kPhone, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
    const { page, context } = game;
    await step(page, 5);
    const saved = JSON.stringify({ format: "toothpaste-prefs", version: 1, values: { CurrentScene: 2, TotalFinishedScenes: 2, PlayerMoney: 250 } });
    await page.evaluate(([k, v]) => localStorage.setItem(k, v), [kPrefsKey, saved]);
    check(await controlled(page), "after the first visit a service worker keeps the page");
    const version = await pageVersion(page);
    let kept = {};
    for (const until = Date.now() + 30000; Date.now() < until && !kept[version]; await page.waitForTimeout(100))
      kept = await keptVersions(page);
    check(Object.keys(kept).length === 1 && !!kept[version] && unmixed(kept),
          "its cache is named after the build's version and holds that version whole", JSON.stringify(kept));

    await served.server.close();
    check(!(await answers(url)), "the server is stopped: nothing answers at its address");
    game.events.length = 0;
    await page.reload();
    await ready(page);
    await step(page, 30);
    const scene = await waitEvent(game, (e) => e.event === "scene" && e.index > 0);
    check(scene && scene.name === "Level 2", "with no server, the game starts where the saved game was", scene ? scene.name : "no level");
    check((await page.evaluate((k) => localStorage.getItem(k), kPrefsKey)) === saved, "the saved game is intact");
    await tapElement(game, "Canvas/StartScreen/View");
    check(!!(await waitEvent(game, (e) => e.event === "phase" && e.phase === "Game")), "with no server, a tap starts the level");
    const before = await screenshot(page, "offline-start.png");
    // A second of steering, a step after every move, the touches made in the
    // page in one go (as the phone's drag above: sent one by one from here
    // each would wait for a frame to be drawn).
    await page.evaluate(() => {
      const canvas = document.getElementById("canvas");
      const touch = (type, x) => {
        const t = new Touch({ identifier: 3, target: canvas, clientX: x, clientY: 640 });
        const ended = type === "touchend";
        canvas.dispatchEvent(new TouchEvent(type, { touches: ended ? [] : [t], changedTouches: [t], cancelable: true, bubbles: true }));
      };
      touch("touchstart", 195);
      for (let i = 0; i <= 60; i++) {
        touch("touchmove", 195 + 120 * Math.sin(i / 10));
        Module.tpStep(1);
      }
      touch("touchend", 195);
    });
    await step(page, 10);
    const after = await screenshot(page, "offline-playing.png");
    check((await pictureDifference(page, before, after)) > 0.05, "with no server, the level plays on under the finger");
    check(game.errors.length === 0, "the page logged no error", game.errors.slice(0, 5).join(" | "));
    await context.close();
  } finally {
    await served.server.close();
  }
}

// In front of a server: passes every request on until told to hold, from
// then on passes the service worker's script and holds every request after
// it (the worker's install) until released.
function holdingProxy(target) {
  let holding = false, scriptPassed = false, passed = () => {};
  const held = [];
  const server = http.createServer((req, res) => {
    const forward = () => {
      const up = http.request(new URL(req.url, target), { method: req.method, headers: req.headers }, (r) => {
        res.writeHead(r.statusCode, r.headers);
        r.pipe(res);
      });
      up.on("error", () => res.destroy());
      req.pipe(up);
    };
    if (holding && scriptPassed) return held.push(forward);
    forward();
    if (holding && new URL(req.url, target).pathname.endsWith("/sw.js")) {
      scriptPassed = true;
      passed();
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    // Resolves once the worker's script has gone through.
    hold: () => new Promise((done) => { holding = true; scriptPassed = false; passed = done; }),
    release: () => { holding = false; held.splice(0).forEach((f) => f()); },
    close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
  })));
}

// --- updates: a build published during a visit and between visits --------------------
async function update(browser) {
  console.log("# a new build published during a visit");
  const work = mkdtempSync(join(tmpdir(), "tp-web-update-"));
  const copy = join(work, "site"), page0 = join(work, "page");
  cpSync(site, copy, { recursive: true });
  cpSync(join(site, "../page"), page0, { recursive: true });
  const served = await serveAsPublished(copy);
  const proxy = await holdingProxy(served.url);
  try {
    // The page registers its worker only when told: once the visit has
    // loaded the first build and plays.
    const deferWorker = () => {
      const register = navigator.serviceWorker.register.bind(navigator.serviceWorker);
      let go;
      const told = new Promise((done) => { go = done; });
      window.__tpRegisterWorker = go;
      navigator.serviceWorker.register = (...args) => told.then(() => register(...args));
    };
    const game = await openGame(browser, proxy.url, { viewport: kPhone, deviceScaleFactor: 1, hasTouch: true, isMobile: true },
                                deferWorker);
    const { page } = game;
    await step(page, 5);
    const first = await pageVersion(page);
    // The worker's script goes through; the files it then keeps are held
    // while a new build is published.
    const scriptPassed = proxy.hold();
    await page.evaluate(() => window.__tpRegisterWorker());
    await scriptPassed;
    // A changed script (a statement: a comment would be minified away),
    // made into a site the way the build does.
    appendFileSync(join(page0, "toothpaste.js"), "\nModule.tpPublishedAgain = true;\n");
    // With the build's packing cache: only the changed script is packed anew.
    const made = spawnSync("node", [join(here, "../../backends/web/site.mjs"), "toothpaste", page0, join(here, "../../app/web"),
                                    join(here, "../../backends/web"), copy],
                           { encoding: "utf8", env: { ...process.env, TP_SITE_CACHE: join(site, "..", "site-cache") } });
    const second = readFileSync(join(copy, "version.txt"), "utf8").trim();
    check(made.status === 0 && second !== first, "a changed file makes a new version", `${first} -> ${second} ${made.stderr}`);
    check(existsSync(join(copy, first)) && existsSync(join(copy, second)),
          "the site keeps the version being visited beside the new one", readdirSync(copy).join(" "));
    proxy.release();
    // The first build's worker finishes its install, or gives it up.
    await page.waitForFunction(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return registration && !registration.installing;
    }, null, { timeout: 90000, polling: 250 });
    const during = await keptVersions(page);
    check(unmixed(during), "no offline copy mixes two builds", JSON.stringify(during));
    console.log(`     kept while the new build was published: ${Object.keys(during).join(", ") || "nothing"}`);
    await game.context.close();

    console.log("# the visits after it");
    const next = await openGame(browser, proxy.url, { viewport: kPhone, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
    await step(next.page, 10);
    const loaded = await next.page.evaluate(() => performance.getEntriesByType("resource").map((e) => e.name));
    check((await pageVersion(next.page)) === second && loaded.some((n) => n.endsWith(`/${second}/toothpaste.wasm`)) &&
          (await next.page.evaluate(() => Module.tpPublishedAgain === true)),
          "the next visit runs the new version", `${await pageVersion(next.page)}; ${loaded.join(", ")}`);
    // The new worker installs beside a running game: on a busy machine that
    // takes a while.
    let kept = {};
    for (const until = Date.now() + 90000; Date.now() < until; await next.page.waitForTimeout(250)) {
      kept = await keptVersions(next.page);
      if (kept[second] && Object.keys(kept).length === 1) break;
    }
    check(!!kept[second] && Object.keys(kept).length === 1 && unmixed(kept),
          "its worker keeps the new version whole, and nothing else", JSON.stringify(kept));
    await proxy.close();
    await served.server.close();
    check(!(await answers(proxy.url)), "the server is stopped");
    await next.page.reload();
    await ready(next.page);
    await step(next.page, 10);
    const offlineLoaded = await next.page.evaluate(() => performance.getEntriesByType("resource").map((e) => e.name));
    check((await pageVersion(next.page)) === second && (await next.page.evaluate(() => Module.tpPublishedAgain === true)) &&
          !offlineLoaded.some((n) => n.includes(`/${first}/`)),
          "with no server afterwards, the new version starts, none of the old", offlineLoaded.join(", "));
    check(next.errors.length === 0, "the page logged no error", next.errors.slice(0, 5).join(" | "));
    await next.context.close();
  } finally {
    await proxy.close();
    await served.server.close();
    rmSync(work, { recursive: true, force: true });
  }
}

if (!existsSync(join(site, "version.txt")) || !existsSync(siteFile("toothpaste.wasm"))) {
  console.error(`e2e: no build in ${site} (run backends/web/build.sh)`);
  process.exit(2);
}
mkdirSync(out, { recursive: true });
const { server, url } = await serve(site);
// The page as serve.sh sends it, for what depends on how it is served.
const published = await serveAsPublished(site);
// SwiftShader draws WebGL without a GPU; Chromium wants that asked for.
const browser = await chromium.launch({ executablePath: process.env.TP_CHROMIUM || "/usr/bin/chromium",
                                        args: ["--enable-unsafe-swiftshader"] });
const started = Date.now();
try {
  downloadSize();
  // Each part's time, to see where a slow machine's minutes go.
  const timed = async (part, ...args) => {
    const from = Date.now();
    await part(browser, ...args);
    console.log(`     (${part.name}: ${((Date.now() - from) / 1000).toFixed(1)} s)`);
  };
  await timed(phone, url);
  await timed(sharpPhone, url);
  await timed(notch, url);
  await timed(storedPreferences, url);
  await timed(desktop, url);
  await timed(packedCopies, published.url);
  await timed(installable, published.url);
  await timed(firstFrame, published.url);
  await timed(offline);
  await timed(update);
} catch (e) {
  check(false, "the test ran to its end", e.stack || String(e));
} finally {
  await browser.close();
  server.close();
  published.server.close();
}
console.log(`${failures ? `${failures} checks failed` : "all checks passed"} in ${((Date.now() - started) / 1000).toFixed(1)} s; screenshots in ${out}`);
process.exit(failures ? 1 : 0);
