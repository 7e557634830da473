// What the browser tests and the web benchmarks (bench/web/) share: the
// site on a free loopback port, Debian's chromium, headless, and the game's
// page driven as a player does (taps where the layout puts things) or
// through window.zavrel.run and dump.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import path from "node:path";
import { chromium } from "playwright-core";

export const browserPath = process.env.ZAVREL_CHROMIUM || "/usr/bin/chromium";
const here = path.dirname(new URL(import.meta.url).pathname);
const serveScript = path.join(here, "../../scripts/web/serve.py");

// serve.py on a free port; resolves with its address.
export function serve(folder) {
  return new Promise((resolve, reject) => {
    const child = spawn("python3", [serveScript, folder, "0"], { stdio: ["ignore", "pipe", "inherit"] });
    child.stdout.on("data", (chunk) => {
      const m = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(String(chunk));
      if (m) resolve({ url: m[1], origin: m[1].replace(/\/$/, ""), stop: () => child.kill() });
    });
    child.on("exit", (code) => reject(new Error("the site's server stopped: " + code)));
  });
}

export function launch() {
  return chromium.launch({
    executablePath: browserPath,
    headless: true,
    // Root has no sandbox; WebGL in headless runs on SwiftShader.
    args: ["--no-sandbox", "--use-gl=swiftshader", "--enable-unsafe-swiftshader",
           "--autoplay-policy=user-gesture-required"],
  });
}

// A page of the game; a new context is a new profile's storage. `address`
// is the page's, relative to the site (a query, say).
export async function openGame(browser, site, { viewport, touch = false, context, address = "" } = {}) {
  context = context || (await browser.newContext({ viewport, hasTouch: touch, isMobile: touch }));
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(new URL(address, site).href);
  await page.evaluate(() => window.zavrel.ready);
  return { context, page, errors };
}

export const run = (page, line) => page.evaluate((l) => window.zavrel.run(l), line);
export const dump = (page) => page.evaluate(() => window.zavrel.dump());
export const pause = (page, seconds) => page.waitForTimeout(seconds * 1000);

// A player's tap (touch) or click (mouse) where the object is drawn.
export async function press(page, objectPath, touch) {
  const at = await page.evaluate((p) => window.zavrel.locate(p), objectPath);
  assert.ok(at, "nothing on the screen at " + objectPath);
  if (touch) await page.touchscreen.tap(at.x, at.y);
  else await page.mouse.click(at.x, at.y);
}

// Until the line passes or the time is up: the game runs in real time here.
export async function until(page, line, seconds = 10) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    try {
      await run(page, line);
      return;
    } catch (e) {
      if (Date.now() > end) throw e;
      await pause(page, 0.1);
    }
  }
}

// A returning player: a new page's record with `changes` (the record's own
// field names), checked in today, written where the game keeps it, the page
// reloaded onto it. The frames stop while it is written, so the game saves
// nothing over it.
export async function returningPlayer(page, changes) {
  await until(page, "expect-active DailyCheckWindow true", 15);
  await pause(page, 1);
  await press(page, "DailyCheckWindow//checkDayBtn", false);
  await until(page, "expect-text MoneyWindow//txt_currMoney $2");
  await page.evaluate(async (fields) => {
    const record = Object.assign((await window.zavrel.dump()).player, fields);
    Module.pauseMainLoop();
    Module.FS.writeFile("/zavrel/data/PlayerData.json", JSON.stringify(record, null, 4));
    Module.zavrelStorage.flush();
    await window.zavrel.flushed();
  }, changes);
  await page.reload();
  await page.evaluate(() => window.zavrel.ready);
  await until(page, "expect-active MainUIWindow true", 15);
}

// The loudest sample the game's sound puts out over `seconds`, as the page
// plays it (what SDL hands the browser's audio), and the audio's state.
export function soundLevel(page, seconds) {
  return page.evaluate(async (ms) => {
    const sdl = Module.SDL2;
    const context = sdl.audioContext;
    if (!sdl.testProbe) {
      sdl.testProbe = context.createAnalyser();
      sdl.testProbe.fftSize = 2048;
      sdl.audio.scriptProcessorNode.connect(sdl.testProbe);
    }
    const samples = new Float32Array(sdl.testProbe.fftSize);
    let peak = 0;
    for (const end = performance.now() + ms; performance.now() < end;) {
      sdl.testProbe.getFloatTimeDomainData(samples);
      for (const v of samples) peak = Math.max(peak, Math.abs(v));
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return { peak, state: context.state };
  }, seconds * 1000);
}
