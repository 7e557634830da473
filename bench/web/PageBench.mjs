// The web edition's timings in Debian's chromium, headless (bench/web_page.sh
// runs it): the game's page and its floor (bench/floor/web/) served by one
// server, both marking their first drawn frame with
// performance.mark("zavrel-first-frame").
//
//   node bench/web/PageBench.mjs SITE FLOOR RUNS SECONDS
//
// first frame: from the navigation to the first drawn frame, a new profile
// (nothing cached, no stored progress) each run, the game and the floor
// taking turns, RUNS of each after one of each untimed; the medians.
// frames: the main screen of a player past the tutorial with rain, phone
// shaped (390x844): the time between the frames the browser draws
// (requestAnimationFrame) over SECONDS from the rain's start, and the
// game's own time in each frame (the page's main loop, without the
// browser's drawing).
// Prints the figures, then `figure NAME VALUE` lines for the script.
import { mkdtempSync, rmSync, symlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { serve, launch, openGame, run, pause, press, until, returningPlayer } from "../../tests/web/page.mjs";

const [site, floor, runsText, secondsText] = process.argv.slice(2);
if (!site || !floor) {
  console.error("usage: node bench/web/PageBench.mjs SITE FLOOR RUNS SECONDS");
  process.exit(2);
}
const runs = Number(runsText || 7);
const seconds = Number(secondsText || 20);
const phone = { width: 390, height: 844 };

const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
// The smallest value that at least `q` of them do not exceed.
const percentile = (values, q) => {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.max(0, Math.ceil(q * s.length) - 1)];
};

// One server for both pages: /game/ and /floor/.
const root = mkdtempSync(path.join(tmpdir(), "zavrel-web-bench-"));
symlinkSync(path.resolve(site), path.join(root, "game"));
symlinkSync(path.resolve(floor), path.join(root, "floor"));
const server = await serve(root);
const browser = await launch();

async function firstFrame(folder) {
  const context = await browser.newContext({ viewport: phone });
  try {
    const page = await context.newPage();
    await page.goto(`${server.url}${folder}/`);
    await page.waitForFunction(() => performance.getEntriesByName("zavrel-first-frame").length > 0, null,
                               { timeout: 60000, polling: 10 });
    return await page.evaluate(() => performance.getEntriesByName("zavrel-first-frame")[0].startTime);
  } finally {
    await context.close();
  }
}

async function rainFrames() {
  const { context, page } = await openGame(browser, `${server.url}game/`, { viewport: phone });
  try {
    await returningPlayer(page, { guideState: 9 });
    await pause(page, 1);
    // As a player: the rain's button, its offer, the video; the rain starts
    // with the video's reward, and the video is closed.
    await run(page, "ads ready");
    await press(page, "MainUIWindow//btn_rain", false);
    await pause(page, 1);
    await press(page, "MainUIWindow//rainPanel//btn_confirm", false);
    await until(page, "expect-active MainUIWindow//go_Rain true", 20);
    await page.keyboard.press("Escape");
    return await page.evaluate(async (ms) => {
      const intervals = [];
      const work = [];
      let began = 0;
      Module.preMainLoop = () => { began = performance.now(); };
      Module.postMainLoop = () => { work.push(performance.now() - began); };
      await new Promise((resolve) => {
        const end = performance.now() + ms;
        let last;
        const frame = (now) => {
          if (last !== undefined) intervals.push(now - last);
          last = now;
          if (now < end) requestAnimationFrame(frame);
          else resolve();
        };
        requestAnimationFrame(frame);
      });
      delete Module.preMainLoop;
      delete Module.postMainLoop;
      return { intervals, work };
    }, seconds * 1000);
  } finally {
    await context.close();
  }
}

try {
  await firstFrame("game");
  await firstFrame("floor");
  const game = [];
  const bare = [];
  for (let i = 0; i < runs; ++i) {
    // Who goes first changes each round.
    if (i % 2 === 0) {
      game.push(await firstFrame("game"));
      bare.push(await firstFrame("floor"));
    } else {
      bare.push(await firstFrame("floor"));
      game.push(await firstFrame("game"));
    }
  }
  const show = (values) => values.map((v) => v.toFixed(0)).join(" ");
  console.log(`first frame, game  (ms): ${show(game)}; median ${median(game).toFixed(1)}`);
  console.log(`first frame, floor (ms): ${show(bare)}; median ${median(bare).toFixed(1)}`);

  const { intervals, work } = await rainFrames();
  const period = median(intervals);
  const dropped = intervals.filter((t) => t > 1.5 * period).length;
  console.log(`rain, ${seconds} s: ${intervals.length} frames, between frames median ${period.toFixed(2)} ms, ` +
              `p95 ${percentile(intervals, 0.95).toFixed(2)} ms, longest ${Math.max(...intervals).toFixed(1)} ms, ` +
              `${dropped} late; the game's time in a frame median ${median(work).toFixed(2)} ms, ` +
              `p95 ${percentile(work, 0.95).toFixed(2)} ms`);
  console.log(`figure first_frame_game_ms ${median(game).toFixed(1)}`);
  console.log(`figure first_frame_floor_ms ${median(bare).toFixed(1)}`);
  console.log(`figure rain_frame_p95_ms ${percentile(intervals, 0.95).toFixed(2)}`);
} finally {
  await browser.close();
  server.stop();
  rmSync(root, { recursive: true, force: true });
}
