// The browser page measured in Chromium; scripts/web-bench runs it and prints the table.
//
//   node bench/web/web_bench.js load <url> <runs> [<url before>]   first frame and bytes on two
//                                                    throttled links (two builds: loads interleaved)
//   node bench/web/web_bench.js idle <url> <seconds> frames drawn a second on the idle screens
//   node bench/web/web_bench.js play <url> <seconds> main-thread time a frame in a played game
//   node bench/web/web_bench.js profile <url> <runs> [folder]  where the main thread's time went before
//                                                    the first frame (each run's .cpuprofile kept in folder)
//
// Each prints one JSON line per figure. Environment: CHROMIUM, NODE_PATH (as the web test).
'use strict';

const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');
const { chromiumPath, chromiumArgs } = require('../../tests/helpers/chromium');

const PHONE = { width: 915, height: 412 };
// The links hosts ask for, with a phone's CPU: Chromium's own throttling of both.
const LINKS = [
  { name: '10 Mbit/s, 40 ms', down: 10e6, up: 5e6, latencyMs: 40 },
  { name: '1.6 Mbit/s, 150 ms', down: 1.6e6, up: 0.75e6, latencyMs: 150 },
];
const CPU_SLOWDOWN = 4;

async function launch() {
  return chromium.launch({ executablePath: chromiumPath(), args: chromiumArgs(), headless: true });
}

/// A fresh phone-sized page with an empty cache and no service worker.
async function phonePage(browser) {
  const context = await browser.newContext({ viewport: PHONE, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  return { context, page };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function report(figure) { console.log(JSON.stringify(figure)); }

/// First frame (ms after the navigation started) and bytes over the wire until then; the
/// same once the play area's files, which come after the first frame, are in too.
async function loadOnce(browser, url, link) {
  const { context, page } = await phonePage(browser);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: link.latencyMs,
    downloadThroughput: link.down / 8, uploadThroughput: link.up / 8,
  });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU_SLOWDOWN });
  // Bytes by the time each response was in (the network's clock, from the page's request):
  // what came by the first frame is counted by when it came, not by when it was asked.
  let bytes = 0;
  let sentAt = null;
  const arrived = [];
  cdp.on('Network.requestWillBeSent', (event) => { if (sentAt === null && event.type === 'Document') sentAt = event.timestamp; });
  cdp.on('Network.loadingFinished', (event) => {
    bytes += event.encodedDataLength;
    arrived.push({ at: event.timestamp, bytes: event.encodedDataLength });
  });
  await page.goto(url, { waitUntil: 'commit', timeout: 120000 });
  await page.waitForFunction(() => performance.getEntriesByName('vantrell-first-frame').length > 0,
    null, { timeout: 120000, polling: 50 });
  const mark = (name) => page.evaluate((n) => performance.getEntriesByName(n)[0].startTime, name);
  const firstFrameMs = await mark('vantrell-first-frame');
  // Where the time before it went: the game's three files in, the wasm instantiated and its runtime up.
  const downloadedMs = await mark('vantrell-downloaded');
  const startedMs = await mark('vantrell-started');
  const bytesAtFirstFrame = arrived.filter((r) => (r.at - sentAt) * 1000 <= firstFrameMs).reduce((sum, r) => sum + r.bytes, 0);
  await page.waitForFunction(() => performance.getEntriesByName('vantrell-all-assets').length > 0,
    null, { timeout: 120000, polling: 50 });
  const allAssetsMs = await page.evaluate(() => performance.getEntriesByName('vantrell-all-assets')[0].startTime);
  await page.waitForTimeout(500);  // the service worker's revalidations of what the page fetched
  await context.close();
  return { firstFrameMs, downloadedMs, startedMs, bytes: bytesAtFirstFrame, allAssetsMs, allBytes: bytes };
}

/// `runs` loads of each build on each link; with two builds their loads take turns (this,
/// before; then before, this; ...), so that the machine's load, which moves from minute to
/// minute, falls on both alike.
async function load(url, runs, beforeUrl) {
  const builds = [{ name: 'this', url }].concat(beforeUrl ? [{ name: 'before', url: beforeUrl }] : []);
  const browser = await launch();
  try {
    for (const link of LINKS) {
      const results = new Map(builds.map((b) => [b.name, []]));
      for (let i = 0; i < runs; ++i) {
        for (const build of i % 2 ? [...builds].reverse() : builds) {
          results.get(build.name).push(await loadOnce(browser, build.url, link));
        }
      }
      for (const build of builds) reportLoads(link, build.name, results.get(build.name));
    }
  } finally {
    await browser.close();
  }
}

function reportLoads(link, build, results) {
  const firstFrames = results.map((r) => Math.round(r.firstFrameMs));
  report({
    figure: 'load', link: link.name, build, cpuSlowdown: CPU_SLOWDOWN, runs: results.length,
    firstFrameMs: Math.round(median(results.map((r) => r.firstFrameMs))),
    firstFrameMsMin: Math.min(...firstFrames), firstFrameMsMax: Math.max(...firstFrames),
    firstFrameMsAll: firstFrames,
    downloadedMs: Math.round(median(results.map((r) => r.downloadedMs))),
    startedMs: Math.round(median(results.map((r) => r.startedMs))),
    bytes: median(results.map((r) => r.bytes)),
    allAssetsMs: Math.round(median(results.map((r) => r.allAssetsMs))),
    allBytes: median(results.map((r) => r.allBytes)),
  });
}

async function framesShown(page) { return page.evaluate(() => Module.framesShown || 0); }

/// Frames shown a second over the next `seconds`.
async function drawRate(page, seconds) {
  const before = await framesShown(page);
  await page.waitForTimeout(seconds * 1000);
  return ((await framesShown(page)) - before) / seconds;
}

/// The idle screens, in the order the desktop's are measured: the menu just shown and
/// once it rests, the pause menu, the score board.
async function idle(url, seconds) {
  const browser = await launch();
  try {
    const { page } = await phonePage(browser);
    const lines = [];
    page.on('console', (message) => lines.push(message.text()));
    const waitFor = async (pattern, what) => {
      for (let i = 0; i < 600; ++i) {
        if (lines.some((line) => pattern.test(line))) return;
        await page.waitForTimeout(50);
      }
      throw new Error(`no ${what}`);
    };
    await page.goto(`${url}${url.includes('?') ? '&' : '?'}trace&seed=1`);
    await waitFor(/^0\tscene\tMainScreen$/, 'main menu');
    await page.waitForFunction(() => Module.framesShown > 0);
    report({ figure: 'idle', screen: 'menu (just shown)', drawsPerSecond: await drawRate(page, seconds) });
    report({ figure: 'idle', screen: 'menu (resting)', drawsPerSecond: await drawRate(page, seconds) });
    lines.length = 0;
    await page.keyboard.press('Enter');
    await waitFor(/\tscene\tPlay_Area$/, 'the play area');
    await page.waitForTimeout(1500);
    await page.keyboard.press('Escape');
    await waitFor(/\tengine\tpause$/, 'the pause');
    await page.waitForTimeout(1000);
    report({ figure: 'idle', screen: 'pause menu', drawsPerSecond: await drawRate(page, seconds) });
    await page.keyboard.press('Escape');
    await waitFor(/\tservice\tad_fullscreen$/, 'the end of the game');
    await page.waitForTimeout(1500);
    report({ figure: 'idle', screen: 'score board', drawsPerSecond: await drawRate(page, seconds) });
  } finally {
    await browser.close();
  }
}

/// Main-thread time a frame while the built-in player plays (Chromium's script and task
/// time over the frames shown), for comparing builds. Drawn on the CPU at one pixel a
/// CSS pixel: then the wasm does the drawing too, and the figure is the wasm's own speed
/// (headless Chromium's WebGL is itself emulated on the CPU and would hide it).
async function play(url, seconds) {
  const browser = await launch();
  try {
    const context = await browser.newContext({ viewport: PHONE, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
    await context.addInitScript(() => {
      const real = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function getContext(type, ...rest) {
        return /webgl/i.test(type) ? null : real.call(this, type, ...rest);
      };
    });
    const page = await context.newPage();
    await page.goto(`${url}${url.includes('?') ? '&' : '?'}seed=1&autoplay=250`);
    await page.waitForFunction(() => Module.framesShown > 0, null, { timeout: 60000 });
    await page.waitForTimeout(3000);  // into the game
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const metric = async () => {
      const { metrics } = await cdp.send('Performance.getMetrics');
      return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
    };
    const start = await metric();
    const framesBefore = await framesShown(page);
    await page.waitForTimeout(seconds * 1000);
    const end = await metric();
    const frames = (await framesShown(page)) - framesBefore;
    report({
      figure: 'play', seconds, frames,
      taskMsPerFrame: Number((((end.TaskDuration - start.TaskDuration) * 1000) / Math.max(1, frames)).toFixed(3)),
      scriptMsPerFrame: Number((((end.ScriptDuration - start.ScriptDuration) * 1000) / Math.max(1, frames)).toFixed(3)),
    });
  } finally {
    await browser.close();
  }
}

/// Chromium's sampling profiler over one load at 10 Mbit/s, from the navigation to the
/// first frame: each function's own time and its time with what it called, in ms (the
/// function names are in the wasm of a build linked with --profiling-funcs).
async function profileOnce(browser, url, keepIn) {
  const { context, page } = await phonePage(browser);
  const cdp = await context.newCDPSession(page);
  const link = LINKS[0];
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: link.latencyMs, downloadThroughput: link.down / 8, uploadThroughput: link.up / 8,
  });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU_SLOWDOWN });
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  await page.goto(url, { waitUntil: 'commit', timeout: 120000 });
  await page.waitForFunction(() => performance.getEntriesByName('vantrell-first-frame').length > 0,
    null, { timeout: 120000, polling: 50 });
  const { profile } = await cdp.send('Profiler.stop');
  const marks = await page.evaluate(() => Object.fromEntries(['vantrell-downloaded', 'vantrell-started',
    'vantrell-first-frame'].map((n) => [n.replace('vantrell-', ''), Math.round(performance.getEntriesByName(n)[0].startTime)])));
  await context.close();
  if (keepIn) fs.writeFileSync(path.join(keepIn, `load-${Date.now()}.cpuprofile`), JSON.stringify(profile));

  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const parent = new Map();
  for (const node of profile.nodes) for (const child of node.children || []) parent.set(child, node.id);
  const name = (node) => node.callFrame.functionName || `(${node.callFrame.url.split('/').pop() || 'anonymous'})`;
  const self = new Map();
  const total = new Map();
  profile.samples.forEach((id, i) => {
    const ms = (profile.timeDeltas[i + 1] || 0) / 1000;
    const own = name(byId.get(id));
    self.set(own, (self.get(own) || 0) + ms);
    const seen = new Set();
    for (let at = id; at !== undefined; at = parent.get(at)) {
      const n = name(byId.get(at));
      if (seen.has(n)) continue;
      seen.add(n);
      total.set(n, (total.get(n) || 0) + ms);
    }
  });
  return { marks, self, total };
}

async function profileLoads(url, runs, keepIn) {
  const browser = await launch();
  try {
    for (let i = 0; i < runs; ++i) {
      const { marks, self, total } = await profileOnce(browser, url, keepIn);
      const top = (map, n) => [...map].filter(([k]) => !/^\((idle|program|root|garbage collector)\)$/.test(k))
        .sort((a, b) => b[1] - a[1]).slice(0, n).map(([k, v]) => [k, Math.round(v)]);
      report({ figure: 'profile', run: i + 1, marks, idleMs: Math.round(self.get('(idle)') || 0),
        self: top(self, 25), total: top(total, 40) });
    }
  } finally {
    await browser.close();
  }
}

const [what, url, count, extra] = process.argv.slice(2);
const keepIn = extra;
const run = { load: () => load(url, Number(count || 3), extra), idle: () => idle(url, Number(count || 10)),
  play: () => play(url, Number(count || 10)), profile: () => profileLoads(url, Number(count || 1), keepIn) }[what];
if (!run || !url) {
  console.error('usage: node bench/web/web_bench.js load|idle|play|profile <url> [runs|seconds] [url before|folder]');
  process.exit(2);
}
run().catch((error) => {
  console.error(`web-bench: ${error.stack || error}`);
  process.exit(1);
});
