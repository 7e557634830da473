// The web edition in a real browser: Debian's chromium, headless, driven by
// playwright-core, against the site served on a free loopback port. A new
// player's tutorial with real taps and clicks where the layout puts things,
// progress that survives a reload, and a page whose WebAssembly cannot load.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, cpSync, rmSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const site = process.env.ZAVREL_SITE;
const shots = process.env.ZAVREL_SHOTS || path.join(tmpdir(), "zavrel-web-shots");
const browserPath = process.env.ZAVREL_CHROMIUM || "/usr/bin/chromium";
const serveScript = path.join(path.dirname(new URL(import.meta.url).pathname), "../../scripts/web/serve.py");
mkdirSync(shots, { recursive: true });

// serve.py on a free port; resolves with its address.
function serve(folder) {
  return new Promise((resolve, reject) => {
    const child = spawn("python3", [serveScript, folder, "0"], { stdio: ["ignore", "pipe", "inherit"] });
    child.stdout.on("data", (chunk) => {
      const m = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(String(chunk));
      if (m) resolve({ url: m[1], stop: () => child.kill() });
    });
    child.on("exit", (code) => reject(new Error("the site's server stopped: " + code)));
  });
}

let browser;
let server;
before(async () => {
  assert.ok(site, "ZAVREL_SITE names the built site");
  server = await serve(site);
  browser = await chromium.launch({
    executablePath: browserPath,
    headless: true,
    // Root has no sandbox; WebGL in headless runs on SwiftShader.
    args: ["--no-sandbox", "--use-gl=swiftshader", "--enable-unsafe-swiftshader", "--autoplay-policy=user-gesture-required"],
  });
});
after(async () => {
  await browser?.close();
  server?.stop();
});

// A page of its own storage (a new context is a new profile's IndexedDB).
async function openGame(viewport, touch, context) {
  context = context || (await browser.newContext({ viewport, hasTouch: touch, isMobile: touch }));
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(server.url);
  await page.evaluate(() => window.zavrel.ready);
  return { context, page, errors };
}

const run = (page, line) => page.evaluate((l) => window.zavrel.run(l), line);
const dump = (page) => page.evaluate(() => window.zavrel.dump());
const pause = (page, seconds) => page.waitForTimeout(seconds * 1000);

// A player's tap (touch) or click (mouse) where the object is drawn.
async function press(page, objectPath, touch) {
  const at = await page.evaluate((p) => window.zavrel.locate(p), objectPath);
  assert.ok(at, "nothing on the screen at " + objectPath);
  if (touch) await page.touchscreen.tap(at.x, at.y);
  else await page.mouse.click(at.x, at.y);
}

// Until the line passes or the time is up: the game runs in real time here.
async function until(page, line, seconds = 10) {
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

async function playTutorial(page, touch, name) {
  await until(page, "expect-active DailyCheckWindow true", 15);
  await pause(page, 1);
  await page.screenshot({ path: path.join(shots, `${name}-check-in.png`) });
  await press(page, "DailyCheckWindow//checkDayBtn", touch);
  await until(page, "expect-text MoneyWindow//txt_currMoney $2");
  await pause(page, 1);
  for (let i = 0; i < 10; ++i) {
    await press(page, "MainUIWindow//btn_Click", touch);
    await pause(page, 0.2);
  }
  await until(page, "expect-active PrizeWindow true");
  await pause(page, 1);
  await page.screenshot({ path: path.join(shots, `${name}-first-prize.png`) });
  await press(page, "PrizeWindow//collectNoAdBtn", touch);
  await until(page, "expect-active PrizeWindow false");
  await pause(page, 1.2);
  await press(page, "MainUIWindow//btn_UpLevelClick", touch);
  await until(page, "expect-text MainUIWindow//txt_currLv Lv.2");
  await pause(page, 1);
  await press(page, "MoneyWindow//cashOut", touch);
  await until(page, "expect-active CashOutWindow true");
  await pause(page, 1.5);
  await press(page, "CashOutWindow//chooseCardsParent/paypal", touch);
  await pause(page, 1.2);
  await press(page, "CashOutWindow//item0//RedeemBtn", touch);
  await until(page, "expect-active MainUIWindow true");
  await pause(page, 1);
  await press(page, "MainUIWindow//btn_Click", touch);
  await until(page, "expect-active //GuideOverlay false");
  await page.screenshot({ path: path.join(shots, `${name}-tutorial-done.png`) });
}

for (const [name, viewport, touch] of [
  ["phone", { width: 390, height: 844 }, true],
  ["landscape", { width: 1280, height: 720 }, false],
]) {
  test(`a new player plays the tutorial to its end (${name}, ${touch ? "touch" : "mouse"})`, async () => {
    const { context, page, errors } = await openGame(viewport, touch);
    try {
      await playTutorial(page, touch, name);
      const state = await dump(page);
      assert.equal(state.windows[0].name, "MainUIWindow");
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}

test("a reload keeps the level, the cash and the tutorial's step", async () => {
  const { context, page } = await openGame({ width: 390, height: 844 }, true);
  try {
    await until(page, "expect-active DailyCheckWindow true", 15);
    // As a player does: the window has come in before it is tapped.
    await pause(page, 1);
    await press(page, "DailyCheckWindow//checkDayBtn", true);
    await until(page, "expect-text MoneyWindow//txt_currMoney $2");
    await pause(page, 0.5);
    const before = (await dump(page)).player;
    await page.evaluate(() => window.zavrel.flushed());
    await page.reload();
    await page.evaluate(() => window.zavrel.ready);
    await pause(page, 3.5);
    const afterReload = (await dump(page)).player;
    // The record the game saved is the record it reads back, but for the
    // time of this login.
    delete before.LoginLastTimeTick;
    delete afterReload.LoginLastTimeTick;
    assert.deepEqual(afterReload, before);
    await until(page, "expect-text MoneyWindow//txt_currMoney $2");
    // Checked in already: the check-in does not open again.
    assert.ok(!(await dump(page)).windows.some((w) => w.name === "DailyCheckWindow"));
  } finally {
    await context.close();
  }
});

test("a page whose WebAssembly cannot be loaded says so instead of a blank canvas", async () => {
  const broken = mkdtempSync(path.join(tmpdir(), "zavrel-broken-"));
  cpSync(site, broken, { recursive: true });
  rmSync(path.join(broken, "zavrel.wasm"));
  const brokenServer = await serve(broken);
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  try {
    const page = await context.newPage();
    await page.goto(brokenServer.url);
    await page.waitForFunction(() => document.getElementById("status").className === "failed", null,
                               { timeout: 15000 });
    const text = await page.textContent("#status");
    assert.match(text, /cannot start/);
    assert.equal(await page.isVisible("#canvas"), false);
    await page.screenshot({ path: path.join(shots, "no-webassembly.png") });
  } finally {
    await context.close();
    brokenServer.stop();
    rmSync(broken, { recursive: true, force: true });
  }
});

test("run() answers as zavrel --script does", async () => {
  const { context, page } = await openGame({ width: 390, height: 844 }, false);
  try {
    await until(page, "expect-active DailyCheckWindow true", 15);
    await assert.rejects(run(page, "expect-text MainUIWindow//txt_currLv Lv.9"),
                         /run:1: expect-text MainUIWindow\/\/txt_currLv: expected "Lv.9", got "Lv.1"\n/);
    await assert.rejects(run(page, "fly away"), /run:1: /);
    await run(page, "frames 2");
    const state = await dump(page);
    assert.deepEqual(Object.keys(state), ["player", "windows", "panels"]);
  } finally {
    await context.close();
  }
});
