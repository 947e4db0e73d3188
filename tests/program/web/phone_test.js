// The browser build played on a phone: Chromium with touch emulation at 915x412 CSS
// pixels and a device pixel ratio of 3, started once, one game through every step.
// The page prints the trace to the console (?trace), and the steps read it: the
// canvas fills the screen at the device's density; the manifest passes Chromium's
// installability check; a tap on play made before the play area's files have arrived
// waits for them; sound suspended before the first tap runs after it; a wrong
// shot and a good hit;
// a phone held upright sends the game to the background, longer than a robber's
// countdown, and nothing ends; the page's own visibility handler; the cop dies, and
// the ad request, the analytics and two shares (clipboard, then a share sheet)
// reach the hosting page; the best score survives a reload, also one fired at once after
// a new best, time after time; a best an earlier build kept in IndexedDB is moved over;
// stored settings the browser cannot read back are never written over, and the page
// says so; an offline reload plays;
// a second tab is refused while the game is open and starts once the first is
// closed, drawing on the CPU (WebGL taken away) and filling the screen as well.
// The page's recording of that game, played by the desktop build, is the same game;
// and the golden replay played in the page gives the desktop build's trace digest.
//
// Usage: node tests/program/web/phone_test.js <page url> <screenshot folder>
// Environment: CHROMIUM (the browser to start; default: chromium on PATH),
// NODE_PATH (where playwright-core is installed), VANTRELL_PROGRAM (the desktop build
// the page is compared with); scripts/web-test sets them.
// VANTRELL_WEB_RELOAD_TRIALS: how many reloads right after a new best (default 10).
'use strict';

const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { PNG } = require('./png');
const { chromiumPath, chromiumArgs } = require('../../helpers/chromium');
const { Console, check, expect, results } = require('./page_checks');

const [pageUrl, shotsDir] = process.argv.slice(2);
if (!pageUrl || !shotsDir) {
  console.error('usage: node tests/program/web/phone_test.js <page url> <screenshot folder>');
  process.exit(2);
}

const PHONE = { width: 915, height: 412 };
const DENSITY = 3;
const DESIGN = { width: 1024, height: 768 };
const STORE_LINK = 'https://example.org/vantrell-store';

// Design points of the game's buttons and touch zones (lower-left origin, y up).
const PLAY_BUTTON = { x: 489, y: 210 };
const SHARE_BUTTON = { x: 482, y: 155 };
const ZONES = [  // in Direction order: Top, Down, Left, Left_up, Left_down, Right, Right_up, Right_down
  { x: 545, y: 650 }, { x: 535, y: 125 }, { x: 136, y: 414 }, { x: 140, y: 650 },
  { x: 140, y: 120 }, { x: 900, y: 425 }, { x: 880, y: 650 }, { x: 880, y: 135 },
];
const LEFT = 2;
// Longer than any robber's countdown: the opening one is 5 s, a strike comes 2.5 s after
// a touch and kills 0.3 s later.
const UPRIGHT_MS = 6000;
const RELOAD_TRIALS = Number(process.env.VANTRELL_WEB_RELOAD_TRIALS || 10);

const DESKTOP = process.env.VANTRELL_PROGRAM;
// The golden replay and the frame its pinned trace runs to (tests/program/program_test.cpp).
const GOLDEN = { file: path.join(__dirname, '..', 'menu_game_board_menu.txt'), frames: 1150 };

/// The trace the desktop build writes playing `replayText` headless to frame `frames` on a
/// screen of `size` pixels (a recording's touches are points of the screen it was made on).
function desktopTrace(replayText, frames, size = '1024x768') {
  if (!DESKTOP) throw new Error('VANTRELL_PROGRAM does not name the desktop build');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrell-desktop-'));
  try {
    fs.writeFileSync(path.join(dir, 'r.txt'), replayText);
    execFileSync(DESKTOP, ['--headless', '--size', size, '--frames', String(frames), '--settings', 's.json',
      '--trace', 't.txt', '--replay', 'r.txt'], { cwd: dir, env: { ...process.env, VANTRELL_STORE_LINK: STORE_LINK },
      stdio: ['ignore', 'ignore', 'pipe'] });
    return fs.readFileSync(path.join(dir, 't.txt'), 'utf8');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const frameOf = (record) => Number(record.split('\t')[0]);

// The platform's own notes: the drawing path, and what the services did with a request
// (the page hands it on, the desktop has none). Each side has them in the same frames,
// in its own words, so they are compared by kind only; every other record is the game's.
const PLATFORM_NOTE = /^(\d+\tlog\t(?:renderer|analytics|ads|share|clipboard): ).*$/;
const gameRecords = (records) => records.map((line) => line.replace(PLATFORM_NOTE, '$1...'));

/// The first place two lists of trace records part, or '' when they are the same.
function firstDifference(ours, theirs) {
  for (let i = 0; i < Math.max(ours.length, theirs.length); ++i) {
    if (ours[i] !== theirs[i]) return `record ${i + 1}: page "${ours[i]}", desktop "${theirs[i]}"`;
  }
  return '';
}

/// A design point on the phone's screen: the game keeps its 4:3 design's proportions,
/// scaled to the screen's height here and centred (the default, ?fit=keep).
function onScreen(point) {
  const scale = Math.min(PHONE.width / DESIGN.width, PHONE.height / DESIGN.height);
  const left = (PHONE.width - DESIGN.width * scale) / 2, top = (PHONE.height - DESIGN.height * scale) / 2;
  return { x: left + point.x * scale, y: top + (DESIGN.height - point.y) * scale };
}


async function tap(page, point) {
  const at = onScreen(point);
  await page.touchscreen.tap(at.x, at.y);
}

/// Taps until the game takes the touch: it drops touches while a scene fades in, and a
/// slow machine's first frames of a scene can stretch its fade well past a second.
async function tapUntilTaken(page, log, point, what) {
  for (let attempt = 0; attempt < 40; ++attempt) {
    const from = log.mark();
    await tap(page, point);
    try {
      await log.waitFor(/\ttouch\tbegan\t/, 'a touch', from, 0.5);
      return from;
    } catch (_) { /* still fading in: tap again */ }
  }
  throw new Error(`the game never took a tap for ${what}`);
}

/// Polls `predicate` in the page (it may be async) until it holds.
async function until(page, predicate, what, seconds) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    if (await page.evaluate(predicate)) return;
    await page.waitForTimeout(100);
  }
  throw new Error(`no ${what} within ${seconds} s`);
}

/// The page's own handler for the tab's visibility, called as the browser would call it.
async function setTabHidden(page, hidden) {
  await page.evaluate((isHidden) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => isHidden });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (isHidden ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// Behind the canvas while a share of the screen is measured: the game never draws it.
const UNDRAWN = { r: 255, g: 0, b: 255 };

/// The share of the screenshot's pixels that the game drew: neither the colour behind
/// the canvas (where the canvas shows nothing) nor black (cleared and never drawn).
function drawnShare(png) {
  const { width, height, data } = PNG.read(png);
  let drawn = 0, seen = 0;
  for (let y = 0; y < height; y += 3) {
    for (let x = 0; x < width; x += 3) {
      const i = (y * width + x) * 4;
      const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
      const black = r < 4 && g < 4 && b < 4;
      const behind = Math.abs(r - UNDRAWN.r) < 8 && Math.abs(g - UNDRAWN.g) < 8 && Math.abs(b - UNDRAWN.b) < 8;
      if (!black && !behind) ++drawn;
      ++seen;
    }
  }
  return drawn / seen;
}

/// The share of pixels that differ clearly between two screenshots of one size.
function changedShare(a, b) {
  const one = PNG.read(a), two = PNG.read(b);
  if (one.width !== two.width || one.height !== two.height) return 1;
  let changed = 0;
  for (let i = 0; i < one.data.length; i += 4) {
    const d = Math.abs(one.data[i] - two.data[i]) + Math.abs(one.data[i + 1] - two.data[i + 1]) + Math.abs(one.data[i + 2] - two.data[i + 2]);
    if (d > 48) ++changed;
  }
  return changed / (one.width * one.height);
}

/// Checks the canvas against the phone's screen, in CSS pixels and in drawn pixels, and
/// that the picture covers the screen. Returns a note for the step.
async function expectFilledScreen(page) {
  const size = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const box = c.getBoundingClientRect();
    return { cssWidth: box.width, cssHeight: box.height, width: c.width, height: c.height };
  });
  expect(size.cssWidth === PHONE.width && size.cssHeight === PHONE.height,
    `canvas is ${size.cssWidth}x${size.cssHeight} on the page, not ${PHONE.width}x${PHONE.height}`);
  expect(size.width === PHONE.width * DENSITY && size.height === PHONE.height * DENSITY,
    `canvas draws ${size.width}x${size.height} pixels, not ${PHONE.width * DENSITY}x${PHONE.height * DENSITY}`);
  const behind = await page.addStyleTag({
    content: `html, body { background: rgb(${UNDRAWN.r}, ${UNDRAWN.g}, ${UNDRAWN.b}) !important; }` });
  const share = drawnShare(await page.screenshot({ scale: 'device' }));
  await behind.evaluate((node) => node.remove());
  expect(share >= 0.95, `the picture covers ${(share * 100).toFixed(1)}% of the screen, not 95%`);
  return `${size.width}x${size.height} pixels, ${(share * 100).toFixed(1)}% of the screen drawn`;
}

/// What the hosting page heard: every vantrell:* event on window, in order.
function listenAsHost() {
  window.hostHeard = [];
  for (const type of ['vantrell:ad', 'vantrell:analytics', 'vantrell:share']) {
    window.addEventListener(type, (event) => window.hostHeard.push({ event: type, ...event.detail }));
  }
}

/// On a page opened at #reload-after-best=MS: reloads it MS ms after the game's first new
/// best reaches the console (the line comes right after the best is saved), once, and
/// keeps that best in the tab's sessionStorage for the test to compare.
function reloadAtOnceAfterANewBest() {
  const armed = /#reload-after-best=(\d+)/.exec(location.hash);
  if (!armed || sessionStorage.getItem('bestBeforeReload') !== null) return;
  const print = console.log;
  let fired = false;
  console.log = function log(...args) {
    print.apply(this, args);
    const best = /\tlog\tIs_High_Score===(\d+)$/m.exec(String(args[0]));
    if (fired || !best || Number(best[1]) === 0) return;
    fired = true;
    sessionStorage.setItem('bestBeforeReload', best[1]);
    setTimeout(() => location.reload(), Number(armed[1]));
  };
}

/// On a page opened at #storage-unreadable: the browser's storage refuses every read, as
/// a damaged profile's does, and the page counts the writes tried.
function storageThatCannotBeRead() {
  if (location.hash !== '#storage-unreadable') return;
  const refuse = () => { throw new DOMException('the test refuses to read the storage', 'UnknownError'); };
  Storage.prototype.getItem = refuse;
  Storage.prototype.key = refuse;
  window.storageWrites = 0;
  const write = Storage.prototype.setItem;
  Storage.prototype.setItem = function setItem(...args) { ++window.storageWrites; return write.apply(this, args); };
}

/// Writes a settings file into IndexedDB as earlier builds kept it there (emscripten's
/// IDBFS mounted at /settings: one database named after the folder, one entry a path).
function keptByAnEarlierBuild(content) {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('/settings', 21);
    request.onupgradeneeded = () => {
      request.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    };
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const transaction = request.result.transaction(['FILE_DATA'], 'readwrite');
      const files = transaction.objectStore('FILE_DATA');
      const now = new Date();
      files.put({ timestamp: now, mode: 16895 }, '/settings');
      files.put({ timestamp: now, mode: 33206, contents: new TextEncoder().encode(content) }, '/settings/settings.json');
      transaction.oncomplete = () => { request.result.close(); resolve(); };
      transaction.onerror = () => reject(transaction.error);
    };
  });
}

/// Everything the page keeps in the browser's localStorage, as one string.
function storedSettings() {
  return JSON.stringify(Object.keys(localStorage).sort().map((key) => [key, localStorage.getItem(key)]));
}

/// Takes WebGL away from the page, as a browser without it has none.
function withoutWebGL() {
  const real = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function getContext(type, ...rest) {
    return /webgl/i.test(type) ? null : real.call(this, type, ...rest);
  };
}

async function main() {
  const args = chromiumArgs('--autoplay-policy=user-gesture-required');
  // A profile of its own on disk: the installability check refuses a private window's.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrell-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), args, headless: true,
    viewport: PHONE, deviceScaleFactor: DENSITY, isMobile: true, hasTouch: true,
  });
  const origin = new URL(pageUrl).origin;
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
  const errors = [];
  try {
    const page = context.pages()[0] || await context.newPage();
    page.on('pageerror', (error) => errors.push(error.stack || error.message));
    await page.addInitScript(listenAsHost);
    await page.addInitScript(reloadAtOnceAfterANewBest);
    await page.addInitScript(storageThatCannotBeRead);
    let log = new Console(page);
    const url = `${pageUrl}${pageUrl.includes('?') ? '&' : '?'}trace&record&seed=7&link=${encodeURIComponent(STORE_LINK)}`;
    // The play area's files, which the page fetches while the menu shows, are held back
    // until the tap on play has been seen to wait for them.
    let releaseLateFiles;
    const lateFilesReleased = new Promise((resolve) => { releaseLateFiles = resolve; });
    const holdLateFiles = async (route) => { await lateFilesReleased; await route.continue(); };
    await page.route('**/play.data', holdLateFiles);

    await check('while the files arrive the cover says how to play, readable on the phone', async () => {
      await page.goto(url, { waitUntil: 'domcontentloaded' });
      const how = await page.evaluate(() => {
        const list = document.getElementById('how');
        const luminance = (css) => {
          const [r, g, b] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((c) => {
            const v = c / 255;
            return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
          });
          return 0.2126 * r + 0.7152 * g + 0.0722 * b;
        };
        const style = getComputedStyle(list);
        const [light, dark] = [luminance(style.color), luminance(style.backgroundColor)].sort((a, b) => b - a);
        return {
          shown: getComputedStyle(document.getElementById('cover')).display !== 'none' && list.offsetHeight > 0,
          lines: [...list.querySelectorAll('li')].map((li) => li.textContent),
          fontPx: parseFloat(style.fontSize),
          contrast: (light + 0.05) / (dark + 0.05),
        };
      });
      expect(how.shown, 'the cover with how to play is not shown while the page loads');
      expect(how.lines.length === 3 && /robber stands/.test(how.lines[0]) && /three misses/.test(how.lines[1]) &&
             /hesitate/.test(how.lines[2]), `the cover's lines: ${JSON.stringify(how.lines)}`);
      expect(how.fontPx >= 14, `the lines are ${how.fontPx} CSS px, under 14`);
      expect(how.contrast >= 4.5, `the lines' contrast is ${how.contrast.toFixed(2)}:1, under 4.5:1`);
      return `${how.fontPx} px, contrast ${how.contrast.toFixed(1)}:1`;
    });

    await check('the page starts the game in the main menu', async () => {
      await log.waitFor(/^0\tscene\tMainScreen$/, 'main menu at launch', 0, 60);
      await log.waitFor(/^\d+\tlog\tIs_High_Score===0$/, 'the best score read at launch');
      const renderer = await log.waitFor(/\trenderer: /, 'the renderer line');
      expect(/renderer: gpu/.test(renderer), `expected WebGL: ${renderer}`);
      await page.waitForFunction(() => Module.framesShown > 0, null, { timeout: 20000 });
      const cover = await page.evaluate(() => getComputedStyle(document.getElementById('cover')).display);
      expect(cover === 'none', 'the loading cover stays over the first frame');
      return renderer.split('\trenderer: ')[1];
    });

    await check('with WebGL the canvas fills the screen at the device\'s pixel density', async () => {
      await page.waitForTimeout(1500);  // the menu's title has come in
      return expectFilledScreen(page);
    });

    await check('the manifest and its icons pass Chromium\'s installability check', async () => {
      const cdp = await context.newCDPSession(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      const manifest = await cdp.send('Page.getAppManifest');
      await cdp.detach();
      expect(manifest.errors.length === 0, `manifest errors: ${JSON.stringify(manifest.errors)}`);
      expect(installabilityErrors.length === 0, `installability errors: ${JSON.stringify(installabilityErrors)}`);
      return 'no errors';
    });

    // Chromium 156 starts every AudioContext running, whatever its autoplay policy, headless
    // or not, even on a page with no user activation: the policy cannot be seen to wait.
    // The game's sound is then suspended by hand, so the tap still has to resume it.
    let audioNote = '';
    await check('sound is suspended before the first tap (by the browser, or by hand where it does not wait)', async () => {
      const state = await page.evaluate(async () => {
        const context = Module.SDL2 && Module.SDL2.audioContext;
        if (!context) return 'missing';
        const before = context.state;
        if (before === 'running') await context.suspend();
        return before;
      });
      expect(state !== 'missing', 'the game opened no audio context');
      expect(state === 'suspended' || state === 'running', `the audio context is ${state} before any tap`);
      if (state === 'running') audioNote = 'the browser started the sound without a gesture; it was suspended by hand';
      return audioNote || 'the browser waited for a gesture';
    });

    await check('a tap on play before the play area\'s files are in waits for them, then starts a game and the sound', async () => {
      const from = log.mark();
      await tap(page, PLAY_BUTTON);
      await page.waitForTimeout(1500);
      expect(!log.find(/\ttouch\t/, from), 'the game took the tap before the play area\'s files arrived');
      const notice = await page.evaluate(() => document.getElementById('notice').textContent);
      expect(/Loading/.test(notice), `the page says "${notice}" while the tap waits`);
      releaseLateFiles();
      await log.waitFor(/\taudio\teffect_play\tplay_btn\.mp3$/, 'the play button sound', from);
      await log.waitFor(/^\d+\tscene\tPlay_Area$/, 'the play area', from);
      await page.unroute('**/play.data', holdLateFiles);
      const missing = log.find(/\tlog\tmissing /);
      expect(!missing, `the game met a missing file: ${missing}`);
      const state = await page.evaluate(() => Module.SDL2.audioContext.state);
      expect(state === 'running', `the audio context is ${state} after the tap`);
    });

    await check('a shot where no robber stands is a wrong shot', async () => {
      // The game takes no touch during its 1 s fade in; the first robber comes at 2.5 s.
      const from = await tapUntilTaken(page, log, ZONES[LEFT], 'the wrong shot');
      await log.waitFor(/\taudio\teffect_play\tShout_bulets\.mp3$/, 'the shot sound', from);
      const count = await log.waitFor(/\tlog\tPositive_Count===\d+$/, 'the hit count', from);
      expect(count.endsWith('===0'), `the shot counted as a good hit: ${count}`);
      expect(!log.find(/\tlog\tIs_Score===/, from), 'the wrong shot scored');
    });

    await check('a shot at a standing robber is a good hit', async () => {
      const from = log.mark();
      const wave = await log.waitFor(/\tlog\tRandom img ====\d+$/, 'a robber coming in', from);
      const direction = Number(wave.split('====')[1]);
      expect(direction >= 0 && direction < ZONES.length, `robber direction ${direction}`);
      await page.waitForTimeout(400);  // it slides in for 0.1 s
      await page.screenshot({ path: path.join(shotsDir, 'web-phone.png'), scale: 'css' });
      const shot = await tapUntilTaken(page, log, ZONES[direction], 'the good hit');
      const count = await log.waitFor(/\tlog\tPositive_Count===\d+$/, 'the hit count', shot);
      expect(count.endsWith('===1'), `expected the first good hit, the trace says ${count}`);
      await log.waitFor(/\tlog\tIs_Score===5$/, 'the score of a good hit', shot);
      await log.waitFor(/\tlog\tIs_High_Score===5$/, 'the new best score', shot);
      return `robber ${direction}`;
    });

    await check('held upright longer than a countdown, the game waits behind the hint and goes on', async () => {
      const from = log.mark();
      await page.setViewportSize({ width: PHONE.height, height: PHONE.width });
      await log.waitFor(/\tengine\tstop_loop$/, 'the loop stopping', from, 5);
      const seen = await page.evaluate(() => {
        const box = document.getElementById('canvas').getBoundingClientRect();
        return { hint: getComputedStyle(document.getElementById('turn')).display, width: box.width, height: box.height };
      });
      expect(seen.hint !== 'none', 'the hint is hidden');
      expect(seen.width === PHONE.width && seen.height === PHONE.height,
        `the game changed shape upright: ${seen.width}x${seen.height}`);
      await page.waitForTimeout(UPRIGHT_MS);
      expect(!log.find(/\tlog\tCall_Kild_Cops\(|\tservice\tad_fullscreen$/, from), 'the game ended behind the hint');
      const back = log.mark();
      await page.setViewportSize(PHONE);
      await log.waitFor(/\tengine\tstart_loop$/, 'the loop starting again', back, 5);
      const hint = await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display);
      expect(hint === 'none', 'the hint stays after turning the phone back');
      expect(!log.find(/\tscene\t/, from), 'the scene changed while upright');
      expect(!log.find(/\tlog\tCall_Kild_Cops\(|\tservice\tad_fullscreen$/, from), 'the game ended on coming back');
      return `${UPRIGHT_MS / 1000} s upright`;
    });

    await check('the page\'s own visibility handler sends the game to the background and back (visibility set by hand: headless Chromium keeps a page visible)', async () => {
      const from = log.mark();
      await setTabHidden(page, true);
      await log.waitFor(/\tengine\tstop_loop$/, 'the loop stopping', from, 10);
      await setTabHidden(page, false);
      await log.waitFor(/\tengine\tstart_loop$/, 'the loop starting again', from, 10);
    });

    await check('the cop dies untouched: the ad request reaches the hosting page, with the analytics', async () => {
      const from = log.mark();
      await log.waitFor(/\tlog\tCall_Kild_Cops\(/, 'the cop dying', from, 15);
      await log.waitFor(/\tservice\tad_fullscreen$/, 'the ad request', from, 5);
      const heard = await page.evaluate(() => window.hostHeard);
      expect(heard.some((e) => e.event === 'vantrell:ad' && e.format === 'fullscreen'), `no ad event: ${JSON.stringify(heard)}`);
      expect(heard.some((e) => e.event === 'vantrell:analytics' && e.type === 'screen' && e.name === 'Vantrell'),
        `no analytics screen event: ${JSON.stringify(heard)}`);
      return `${heard.length} events heard`;
    });

    await check('share on a browser without a share sheet puts the link on the clipboard and says so', async () => {
      await page.waitForTimeout(1000);  // the board comes in
      const from = await tapUntilTaken(page, log, SHARE_BUTTON, 'share');
      await log.waitFor(/\tlog\tShare_whith_fb$/, 'the share button', from);
      const line = await log.waitFor(/\tlog\tshare: /, 'the share outcome', from, 5);
      expect(line.includes(`"${STORE_LINK}" put on the clipboard`), `the log says: ${line}`);
      const clipboard = await page.evaluate(() => navigator.clipboard.readText());
      expect(clipboard === STORE_LINK, `the clipboard holds "${clipboard}"`);
      const notice = await page.evaluate(() => document.getElementById('notice').textContent);
      expect(/copied/i.test(notice), `the page says "${notice}"`);
      const heard = await page.evaluate(() => window.hostHeard.filter((e) => e.event === 'vantrell:share'));
      expect(heard.length === 1 && heard[0].url === STORE_LINK && heard[0].title === 'Vantrell',
        `the host heard ${JSON.stringify(heard)}`);
    });

    await check('share on a browser with a share sheet hands it title, text and link', async () => {
      await page.evaluate(() => {
        navigator.share = (data) => { window.sharedWith = data; return Promise.resolve(); };
      });
      const from = await tapUntilTaken(page, log, SHARE_BUTTON, 'share again');
      const line = await log.waitFor(/\tlog\tshare: /, 'the share outcome', from, 5);
      expect(line.includes('shared through the browser\'s share sheet'), `the log says: ${line}`);
      const shared = await page.evaluate(() => window.sharedWith);
      expect(shared && shared.title === 'Vantrell' && shared.text && shared.url === STORE_LINK,
        `the share sheet got ${JSON.stringify(shared)}`);
    });

    await check('the page\'s recording, played by the desktop build, is the same game', async () => {
      // Up to the last frame the console has told whole: the newest frame's lines may be on their way.
      const seen = log.lines.filter((line) => /^\d+\t/.test(line));
      const upTo = frameOf(seen[seen.length - 1]) - 1;
      const recording = await page.evaluate(() => Module.recording());
      expect(recording && /^seed 7$/m.test(recording), `the page gave back no recording: ${recording}`);
      const screen = `${PHONE.width * DENSITY}x${PHONE.height * DENSITY}`;
      const desktop = desktopTrace(recording, upTo, screen).split('\n').filter(Boolean);
      // Only a window says which drawing path it took, and only the page's sound when the
      // menu's music came in (the page fetches it after the first frame). The page says how a share ended
      // when the browser settles it, some frames after the desktop says it, so share notes
      // are held apart: every one the desktop gives must have come in the page too.
      const isShareNote = (line) => /^\d+\tlog\tshare: /.test(line);
      const inPage = gameRecords(seen.filter((line) => frameOf(line) <= upTo && !/\tlog\trenderer: /.test(line)
        && !/\tlog\taudio: the music "[^"]+" has arrived$/.test(line) && !isShareNote(line)));
      const difference = firstDifference(inPage, gameRecords(desktop.filter((line) => !isShareNote(line))));
      expect(!difference, difference);
      const shares = { page: log.lines.filter(isShareNote).length, desktop: desktop.filter(isShareNote).length };
      expect(shares.desktop > 0 && shares.page >= shares.desktop, `share notes: ${JSON.stringify(shares)}`);
      expect(inPage.some((line) => /\tscene\tPlay_Area$/.test(line)), 'the recording holds no game');
      expect(inPage.some((line) => /\tengine\tstop_loop$/.test(line)), 'the recording holds no time in the background');
      return `${inPage.length} records to frame ${upTo}`;
    });

    await check('the best score survives a reload', async () => {
      // Every write is copied to the browser's storage; give the copy a moment to land.
      await page.waitForTimeout(500);
      log = new Console(page);
      await page.reload();
      await log.waitFor(/^0\tscene\tMainScreen$/, 'main menu after the reload', 0, 60);
      const best = await log.waitFor(/\tlog\tIs_High_Score===\d+$/, 'the best score read at launch');
      expect(best.endsWith('===5'), `after the reload: ${best}`);
    });

    await check(`a reload fired at once after a new best keeps it (${RELOAD_TRIALS} times, 0 to 10 ms after)`, async () => {
      const cdp = await context.newCDPSession(page);
      try {
        for (let trial = 0; trial < RELOAD_TRIALS; ++trial) {
          const delay = trial % 11;
          // A first start each time: the new best is the first good hit's.
          await page.goto('about:blank');
          await cdp.send('Storage.clearDataForOrigin', { origin, storageTypes: 'local_storage,indexeddb' });
          const from = log.mark();
          await page.goto(`${url}&autoplay=100#reload-after-best=${delay}`);
          const best = await log.waitForIndex(/\tlog\tIs_High_Score===[1-9]\d*$/, 'a new best', from, 60);
          const relaunch = await log.waitForIndex(/^0\tscene\tMainScreen$/, 'the reloaded main menu', best, 60);
          const read = await log.waitFor(/\tlog\tIs_High_Score===\d+$/, 'the best read after the reload', relaunch);
          const saved = await page.evaluate(() => sessionStorage.getItem('bestBeforeReload'));
          await page.evaluate(() => sessionStorage.removeItem('bestBeforeReload'));
          expect(read.endsWith(`===${saved}`), `trial ${trial + 1}, reloaded ${delay} ms after the new best ${saved}: ${read}`);
        }
      } finally {
        await cdp.detach();
      }
      return `${RELOAD_TRIALS} of ${RELOAD_TRIALS} kept`;
    });

    await check('a best an earlier build kept in IndexedDB is read and moved to localStorage', async () => {
      const cdp = await context.newCDPSession(page);
      await page.goto('about:blank');
      await cdp.send('Storage.clearDataForOrigin', { origin, storageTypes: 'local_storage,indexeddb' });
      await cdp.detach();
      // A page of the site that is not the game, to write what an earlier build wrote.
      await page.goto(new URL('manifest.webmanifest', pageUrl).href);
      await page.evaluate(keptByAnEarlierBuild, '{"Is_High_Score": 35, "isRunMoreThanOnce": true}\n');
      const from = log.mark();
      await page.goto(url);
      const read = await log.waitFor(/\tlog\tIs_High_Score===\d+$/, 'the best read at launch', from, 60);
      expect(read.endsWith('===35'), `the earlier build's best 35 became ${read}`);
      const moved = await page.evaluate(() => localStorage.getItem('vantrell:/settings/settings.json'));
      expect(/"Is_High_Score": 35/.test(moved || ''), `localStorage holds ${moved}`);
    });

    await check('stored settings that cannot be read back are never written over; the game plays on and the page says so', async () => {
      const start = log.mark();
      await page.goto(url);
      const launched = await log.waitFor(/\tlog\tIs_High_Score===\d+$/, 'the best read at launch', start, 60);
      const before = await page.evaluate(storedSettings);
      const from = log.mark();
      await page.goto(`${url}&autoplay=100#storage-unreadable`);
      const said = await log.waitFor(/settings: .*browser's storage.*kept in memory/, 'the settings problem', from, 60);
      await page.waitForFunction(() => Module.framesShown > 0, null, { timeout: 20000 });
      const notice = await page.evaluate(() => document.getElementById('notice').textContent);
      expect(/browser's storage/.test(notice) && /kept in memory/.test(notice), `the page says "${notice}"`);
      await log.waitFor(/\tlog\tIs_High_Score===5$/, 'a good hit played in memory', from, 60);
      const writes = await page.evaluate(() => window.storageWrites);
      expect(writes === 0, `the game tried ${writes} writes to the storage it could not read`);
      const back = log.mark();
      await page.goto(url);
      const after = await page.evaluate(storedSettings);
      expect(after === before, `the stored settings changed: ${before} became ${after}`);
      const read = await log.waitFor(/\tlog\tIs_High_Score===\d+$/, 'the best read again', back);
      expect(read.split('===')[1] === launched.split('===')[1], `the best was ${launched}, now ${read}`);
      return said.replace(/^.*settings: /, 'settings: ');
    });

    await check('offline, a reload plays from what the service worker kept', async () => {
      // The page is controlled once the worker that kept the build is active.
      await until(page, async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        return Boolean(registration && registration.active && navigator.serviceWorker.controller);
      }, 'the service worker in control', 20);
      await context.setOffline(true);
      try {
        log = new Console(page);
        await page.reload();
        await log.waitFor(/^0\tscene\tMainScreen$/, 'main menu offline', 0, 30);
        const from = await tapUntilTaken(page, log, PLAY_BUTTON, 'play offline');
        await log.waitFor(/^\d+\tscene\tPlay_Area$/, 'the play area offline', from);
      } finally {
        await context.setOffline(false);
      }
    });

    let keptPicture = null;
    const second = await context.newPage();
    second.on('pageerror', (error) => errors.push(error.stack || error.message));
    await second.addInitScript(withoutWebGL);
    const secondLog = new Console(second);

    await check('a second tab says the game is open in another tab and does not start', async () => {
      await second.goto(url);
      await secondLog.waitFor(/^game: open in another tab/, 'the refusal', 0, 20);
      const said = await second.evaluate(() => document.getElementById('status').textContent);
      expect(/open in another tab/.test(said), `the page says "${said}"`);
      await second.waitForTimeout(1000);
      expect(!secondLog.find(/\tscene\t/), 'the second tab started the game');
    });

    await check('closing the first tab lets a reload of the second start, drawing on the CPU', async () => {
      await page.close();
      await second.reload();
      await secondLog.waitFor(/^0\tscene\tMainScreen$/, 'main menu in the second tab', 0, 60);
      const renderer = await secondLog.waitFor(/\trenderer: software/, 'the software renderer');
      return renderer.split('\trenderer: ')[1];
    });

    await check('without WebGL the canvas fills the screen at the device\'s pixel density', async () => {
      await second.waitForFunction(() => Module.framesShown > 0, null, { timeout: 20000 });
      await second.waitForTimeout(1500);
      const note = await expectFilledScreen(second);
      keptPicture = await second.screenshot({ path: path.join(shotsDir, 'web-phone-keep.png'), scale: 'css' });
      return note;
    });

    await check('?fit=stretch passes the classic stretch on to the game', async () => {
      const from = secondLog.mark();
      await second.goto(`${url}&fit=stretch`);
      await secondLog.waitFor(/^0\tscene\tMainScreen$/, 'main menu stretched', from, 60);
      await second.waitForFunction(() => Module.framesShown > 0, null, { timeout: 20000 });
      await second.waitForTimeout(1500);
      const note = await expectFilledScreen(second);
      const stretched = await second.screenshot({ path: path.join(shotsDir, 'web-phone-stretch.png'), scale: 'css' });
      // Stretched, the menu's art spreads over the margins that keep mode leaves to the backdrop.
      const changed = changedShare(keptPicture, stretched);
      expect(changed > 0.3, `only ${(changed * 100).toFixed(1)}% of the picture differs from the kept proportions`);
      return `${note}, ${(changed * 100).toFixed(0)}% of it unlike the kept proportions`;
    });

    await check('the golden replay played in the page gives the desktop build\'s trace digest', async () => {
      await second.close();
      const golden = await context.newPage();
      golden.on('pageerror', (error) => errors.push(error.stack || error.message));
      const text = fs.readFileSync(GOLDEN.file, 'utf8');
      await golden.addInitScript((replay) => { window.vantrellReplay = replay; }, { text, frames: GOLDEN.frames });
      await golden.goto(pageUrl);
      await golden.waitForFunction(() => window.vantrellReplay.status !== undefined, null, { timeout: 120000 });
      const played = await golden.evaluate(() => window.vantrellReplay);
      await golden.close();
      expect(played.status === 0, `the page's run ended with status ${played.status}`);
      const inPage = gameRecords(played.trace.split('\n'));
      const desktop = gameRecords(desktopTrace(text, GOLDEN.frames).split('\n'));
      const digest = (records) => crypto.createHash('sha256').update(records.join('\n')).digest('hex');
      expect(digest(inPage) === digest(desktop), `the traces differ: ${firstDifference(inPage, desktop)}`);
      return `${inPage.length} records, sha256 ${digest(inPage)} with the platform's notes by kind`;
    });

    await check('no script error on the page', async () => {
      expect(errors.length === 0, errors.join('; '));
    });
    if (audioNote) console.log(`# note: ${audioNote}`);
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().then(() => {
  const passed = results.filter(Boolean).length;
  const failed = results.length - passed;
  console.log(`web: ${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}, (error) => {
  console.log(`not ok - the browser test could not run: ${error.stack || error}`);
  console.log(`web: ${results.filter(Boolean).length} passed, ${results.filter((r) => !r).length + 1} failed`);
  process.exit(1);
});
