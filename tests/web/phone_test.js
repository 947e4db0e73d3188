// The browser build played on a phone: headless Chromium with touch emulation at
// 915x412 CSS pixels and a device pixel ratio of 3. It taps play, fires a wrong shot
// and a good hit, and reads what happened from the trace the page prints to the
// console (?trace). Then: the canvas is drawn at the device's density, sound is
// running after a tap, another tab is the background, the best score survives a
// reload, and a phone held upright shows the hint to turn it.
//
// Usage: node tests/web/phone_test.js <page url> <screenshot.png>
// Environment: CHROMIUM (the browser to start; default: chromium on PATH),
// NODE_PATH (where playwright-core is installed). scripts/web-test sets both.
'use strict';

const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');

const [pageUrl, screenshotPath] = process.argv.slice(2);
if (!pageUrl || !screenshotPath) {
  console.error('usage: node tests/web/phone_test.js <page url> <screenshot.png>');
  process.exit(2);
}

const PHONE = { width: 915, height: 412 };
const DENSITY = 3;
const DESIGN = { width: 1024, height: 768 };

// Design points of the game's buttons and touch zones (lower-left origin, y up).
const PLAY_BUTTON = { x: 489, y: 210 };
const ZONES = [  // in Direction order: Top, Down, Left, Left_up, Left_down, Right, Right_up, Right_down
  { x: 545, y: 650 }, { x: 535, y: 125 }, { x: 136, y: 414 }, { x: 140, y: 650 },
  { x: 140, y: 120 }, { x: 900, y: 425 }, { x: 880, y: 650 }, { x: 880, y: 135 },
];
const LEFT = 2;

/// A design point on the phone's screen: the game stretches its design to the canvas.
function onScreen(point) {
  return { x: (point.x / DESIGN.width) * PHONE.width, y: (1 - point.y / DESIGN.height) * PHONE.height };
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch (_) { /* try the next name */ }
  }
  throw new Error('no chromium on PATH: install Debian\'s chromium or set CHROMIUM');
}

/// Console lines of one page, with waits for a line that matches.
class Console {
  constructor(page) {
    this.lines = [];
    this.waiters = [];
    page.on('console', (message) => {
      for (const line of message.text().split('\n')) {
        this.lines.push(line);
        this.waiters = this.waiters.filter((w) => !(w.pattern.test(line) && (w.resolve(line), true)));
      }
    });
  }
  /// Index of the next line to arrive, to wait for lines after a step.
  mark() { return this.lines.length; }
  find(pattern, from = 0) { return this.lines.slice(from).find((line) => pattern.test(line)); }
  waitFor(pattern, what, from = 0, seconds = 20) {
    const found = this.find(pattern, from);
    if (found) return Promise.resolve(found);
    return new Promise((resolve, reject) => {
      const waiter = { pattern, resolve };
      this.waiters.push(waiter);
      setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== waiter);
        reject(new Error(`no ${what} within ${seconds} s (no console line matching ${pattern})`));
      }, seconds * 1000);
    });
  }
}

const results = [];
async function check(name, body) {
  try {
    const note = await body();
    results.push(true);
    console.log(`ok - ${name}${note ? ` (${note})` : ''}`);
  } catch (error) {
    results.push(false);
    console.log(`not ok - ${name}: ${error.message}`);
  }
}
function expect(condition, message) { if (!condition) throw new Error(message); }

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

// Chromium pretends the tab is hidden or shown again, through the page's real event.
async function setTabHidden(page, hidden) {
  await page.evaluate((isHidden) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => isHidden });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (isHidden ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

async function main() {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // root has no sandbox to drop into
  const fs = require('fs');
  const os = require('os');
  const path = require('path');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrell-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), args, headless: true,
    viewport: PHONE, deviceScaleFactor: DENSITY, isMobile: true, hasTouch: true,
  });
  const errors = [];
  try {
    const page = context.pages()[0] || await context.newPage();
    page.on('pageerror', (error) => errors.push(error.stack || error.message));
    let log = new Console(page);
    const url = `${pageUrl}${pageUrl.includes('?') ? '&' : '?'}trace&seed=7`;

    await check('the page starts the game in the main menu', async () => {
      await page.goto(url);
      await log.waitFor(/^0\tscene\tMainScreen$/, 'main menu at launch', 0, 60);
      await log.waitFor(/^\d+\tlog\tIs_High_Score===0$/, 'the best score read at launch');
      const renderer = await log.waitFor(/\trenderer: /, 'the renderer line');
      return renderer.split('\trenderer: ')[1];
    });

    await check('the canvas fills the screen at the device\'s pixel density', async () => {
      const size = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        const box = c.getBoundingClientRect();
        return { cssWidth: box.width, cssHeight: box.height, width: c.width, height: c.height };
      });
      expect(size.cssWidth === PHONE.width && size.cssHeight === PHONE.height,
        `canvas is ${size.cssWidth}x${size.cssHeight} on the page, not ${PHONE.width}x${PHONE.height}`);
      expect(size.width === PHONE.width * DENSITY && size.height === PHONE.height * DENSITY,
        `canvas draws ${size.width}x${size.height} pixels, not ${PHONE.width * DENSITY}x${PHONE.height * DENSITY}`);
      return `${size.width}x${size.height} pixels`;
    });

    await check('a tap on play starts a game', async () => {
      const from = await tapUntilTaken(page, log, PLAY_BUTTON, 'play');
      await log.waitFor(/\taudio\teffect_play\tplay_btn\.mp3$/, 'the play button sound', from);
      await log.waitFor(/^\d+\tscene\tPlay_Area$/, 'the play area', from);
    });

    await check('sound is running after the tap', async () => {
      const state = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
      expect(state === 'running', `the audio context is ${state}`);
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
      await page.screenshot({ path: screenshotPath, scale: 'css' });  // the robber standing, the wrong shot marked
      const shot = await tapUntilTaken(page, log, ZONES[direction], 'the good hit');
      const count = await log.waitFor(/\tlog\tPositive_Count===\d+$/, 'the hit count', shot);
      expect(count.endsWith('===1'), `expected the first good hit, the trace says ${count}`);
      await log.waitFor(/\tlog\tIs_Score===5$/, 'the score of a good hit', shot);
      await log.waitFor(/\tlog\tIs_High_Score===5$/, 'the new best score', shot);
      return `robber ${direction}; screenshot of it standing: ${screenshotPath}`;
    });

    await check('another tab is the app going to the background and back', async () => {
      const from = log.mark();
      await setTabHidden(page, true);
      await log.waitFor(/\tengine\tstop_loop$/, 'the loop stopping', from, 10);
      await setTabHidden(page, false);
      await log.waitFor(/\tengine\tstart_loop$/, 'the loop starting again', from, 10);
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

    await check('a phone held upright shows the hint to turn it', async () => {
      await page.setViewportSize({ width: PHONE.height, height: PHONE.width });
      await page.waitForTimeout(300);
      const seen = await page.evaluate(() => {
        const box = document.getElementById('canvas').getBoundingClientRect();
        return { hint: getComputedStyle(document.getElementById('turn')).display, width: box.width, height: box.height };
      });
      expect(seen.hint !== 'none', 'the hint is hidden');
      expect(seen.width === PHONE.width && seen.height === PHONE.height,
        `the game changed shape upright: ${seen.width}x${seen.height}`);
      await page.setViewportSize(PHONE);
      await page.waitForTimeout(300);
      const hint = await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display);
      expect(hint === 'none', 'the hint stays after turning the phone back');
    });

    await check('no script error on the page', async () => {
      expect(errors.length === 0, errors.join('; '));
    });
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
