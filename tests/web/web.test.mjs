// The web edition in a real browser: Debian's chromium, headless, driven by
// playwright-core, against the site served on a free loopback port. A new
// player's tutorial with real taps and clicks where the layout puts things,
// progress that survives a reload, a page whose WebAssembly cannot load,
// cash-outs that reach a real feedback service across origins, and the
// sound with the mute setting.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, cpSync, rmSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { serve, launch, openGame as open, run, dump, pause, press, until, returningPlayer, soundLevel } from "./page.mjs";
import { FeedbackService, freePort } from "./service.mjs";

const site = process.env.ZAVREL_SITE;
const shots = process.env.ZAVREL_SHOTS || path.join(tmpdir(), "zavrel-web-shots");
mkdirSync(shots, { recursive: true });
const phone = { width: 390, height: 844 };

let browser;
let server;
before(async () => {
  assert.ok(site, "ZAVREL_SITE names the built site");
  server = await serve(site);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

// A page of its own storage (a new context is a new profile's IndexedDB).
const openGame = (viewport, touch, context, address) => open(browser, server.url, { viewport, touch, context, address });

// Cash Out, then PayPal's cards, as a player taps them.
async function openPayPalCards(page, touch) {
  await press(page, "MoneyWindow//cashOut", touch);
  await until(page, "expect-active CashOutWindow true");
  await pause(page, 1.5);
  await press(page, "CashOutWindow//chooseCardsParent/paypal", touch);
  await pause(page, 1.2);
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
  await openPayPalCards(page, touch);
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

// The cash-out form of a returning player, filled in and confirmed with
// taps and the keyboard, as a player does.
const email = "player@example.com";
const form = "CashOutWindow//confirmUI/emailGo";
async function confirmCashOut(page, touch) {
  await openPayPalCards(page, touch);
  await press(page, "CashOutWindow//redeemUI/list/content/item0/stateNone/RedeemBtn", touch);
  await until(page, `expect-active ${form} true`);
  await pause(page, 1);
  for (const field of ["inputField_box/inputField", "inputField_confirm_box/inputField_confirm"]) {
    await press(page, `${form}/${field}`, touch);
    await page.keyboard.type(email);
  }
  await press(page, `${form}/btn_ok`, touch);
  await until(page, "expect-active CashOutWindow//confirmUI/scucessGo true");
}

// The requests the page's outbox holds (in the browser's storage).
const outbox = (page) =>
  page.evaluate(() => Module.FS.readdir("/zavrel/data/outbox").filter((name) => name.endsWith(".json")));

// Until `read` gives what `done` takes, or the time is up.
async function eventually(read, done, seconds, what) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await read();
    if (done(value)) return value;
    if (Date.now() > end) assert.fail(`${what}; last: ${JSON.stringify(value)}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// Once the service has the request: the outbox lets it go, and the next
// load sends nothing again and keeps what a cash-out of $1000 from $1200
// left in the record (the cash taken, the card on its way to the address).
async function assertDeliveredOnce(page, service) {
  await eventually(() => outbox(page), (names) => names.length === 0, 10, "the outbox kept the delivered request");
  await page.evaluate(() => window.zavrel.flushed());
  await page.reload();
  await page.evaluate(() => window.zavrel.ready);
  await pause(page, 3);
  assert.equal((await service.records()).length, 1);
  const { player } = await dump(page);
  assert.equal(player.money, 200);
  const card = player.exchangeCardData.find((c) => c.type === 1 && c.AwardsNum === 1000);
  assert.equal(card.email, email);
  assert.notEqual(card.state, 0);
}

test("a confirmed cash-out reaches the feedback service across origins, stored once", { timeout: 240000 }, async () => {
  const service = new FeedbackService();
  const feedback = await service.start(0, ["--allow-origin", server.origin]);
  const { context, page, errors } = await openGame(phone, true, null, "?feedback=" + encodeURIComponent(feedback));
  try {
    await returningPlayer(page, { guideState: 9, money: 1200 });
    await confirmCashOut(page, true);
    await page.screenshot({ path: path.join(shots, "cash-out-sent.png") });
    const stored = await eventually(() => service.records(), (r) => r.length > 0, 15, "nothing stored");
    assert.equal(stored.length, 1);
    assert.match(stored[0].key, /^[0-9a-f]{32}$/);
    assert.match(JSON.stringify(stored[0].record), /player@example\.com/);
    await assertDeliveredOnce(page, service);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    await service.remove();
  }
});

test("a cash-out confirmed while the service is down goes out at a later load, stored once", { timeout: 240000 }, async () => {
  const port = await freePort();
  const address = "?feedback=" + encodeURIComponent(`http://127.0.0.1:${port}`);
  const service = new FeedbackService();
  const { context, page } = await openGame({ width: 1280, height: 720 }, false, null, address);
  try {
    await returningPlayer(page, { guideState: 9, money: 1200 });
    await confirmCashOut(page, false);
    const [waiting] = await outbox(page);
    assert.ok(waiting, "the request is not in the outbox");
    await page.evaluate(() => window.zavrel.flushed());
    await page.close();

    // Up, but without this page's origin: the browser lets nothing out, and
    // the request waits.
    await service.start(port);
    const refused = await context.newPage();
    const attempt = refused.waitForEvent("console", { predicate: (m) => /Request Error/.test(m.text()), timeout: 15000 });
    await refused.goto(server.url + address);
    await attempt;
    assert.equal((await service.records()).length, 0);
    assert.deepEqual(await outbox(refused), [waiting]);
    await refused.close();
    await service.stop();

    await service.start(port, ["--allow-origin", server.origin]);
    const { page: next } = await openGame(null, false, context, address);
    const stored = await eventually(() => service.records(), (r) => r.length > 0, 15, "nothing stored");
    assert.equal(stored.length, 1);
    assert.equal(`${stored[0].key}.json`, waiting, "sent under the key it was written down with");
    await assertDeliveredOnce(next, service);
  } finally {
    await context.close();
    await service.remove();
  }
});

test("the sound starts with the first tap and follows the mute setting, after a reload too", { timeout: 240000 }, async () => {
  const { context, page } = await openGame(phone, true);
  try {
    await until(page, "expect-active DailyCheckWindow true", 15);
    await pause(page, 1);
    // As a browser holds a page's sound until the player does something.
    await page.evaluate(() => Module.SDL2.audioContext.suspend());
    assert.equal((await soundLevel(page, 0.1)).state, "suspended");
    await press(page, "DailyCheckWindow//checkDayBtn", true);
    const playing = await soundLevel(page, 1);
    assert.equal(playing.state, "running");
    assert.ok(playing.peak > 0.01, `the music is not heard: ${playing.peak}`);

    await page.keyboard.press("m");
    await pause(page, 0.5);
    assert.equal((await soundLevel(page, 1)).peak, 0, "heard while muted");
    await page.evaluate(() => window.zavrel.flushed());

    await page.reload();
    await page.evaluate(() => window.zavrel.ready);
    await pause(page, 1.5);
    await page.touchscreen.tap(195, 422);
    const reloaded = await soundLevel(page, 1);
    assert.equal(reloaded.state, "running");
    assert.equal(reloaded.peak, 0, "the mute did not survive the reload");

    await page.keyboard.press("m");
    await pause(page, 0.5);
    assert.ok((await soundLevel(page, 1)).peak > 0.01, "not heard again once unmuted");
  } finally {
    await context.close();
  }
});
