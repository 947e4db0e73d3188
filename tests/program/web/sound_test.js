// What the page plays, sample for sample: the page's own SDL2_mixer decoding the page's
// own (slimmed) MP3s. The page gets an AudioContext of the test's own at the music's
// 44.1 kHz, whose script processor the game mixes into only when the test asks, as fast
// as the wasm mixes. The menu's music, which the page fetches after the first frame (it is
// held back here until the menu has asked for it), must start when it arrives, from its
// beginning, and repeat at its length, 1,209,600 samples (16
// bars at 140 bpm, the desktop's too), with no gap at the loop point; the play button's
// sound, told apart from the music by taking away the music one loop earlier, must start
// within 5 ms of the frame that plays it. With the sound switched off nothing can be
// heard, and the AudioContext is suspended (its script processor then calls the game no
// more) until the sound is switched on again; a touch meanwhile does not start it, nor
// does the music arriving meanwhile. A music the server does not have is one line, and
// the game plays on without it, its effects heard.
//
// Usage: node tests/program/web/sound_test.js <page url>
// Environment: CHROMIUM, NODE_PATH (as phone_test.js); scripts/web-test sets them.
'use strict';

const { chromium } = require('playwright-core');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromiumPath, chromiumArgs } = require('../../helpers/chromium');
const { Console, check, expect, results } = require('./page_checks');

const [pageUrl] = process.argv.slice(2);
if (!pageUrl) {
  console.error('usage: node tests/program/web/sound_test.js <page url>');
  process.exit(2);
}

const RATE = 44100;
const MUSIC_SAMPLES = 1209600;
// The play button, in the design's points (lower-left origin): on a 1024x768 page the
// field fills the screen at scale 1.
const PLAY_BUTTON = { x: 489, y: 768 - 210 };
const SOUND_BUTTON = { x: 800, y: 768 - 94 };
const NO_BUTTON = { x: 980, y: 60 };
const AUDIBLE = 328 / 32768;  // as the asset check counts a sample heard
const EFFECT_STARTS_WITHIN = 220;  // samples: 5 ms

/// Before the page's scripts: an AudioContext that runs no clock of its own. Its one
/// script processor is the game's output; window.testAudio.take(frames) has the game
/// mix that many frames and keeps their left channel (the sounds are mono).
function audioThatTheTestTakes() {
  class TestAudioContext {
    constructor() {
      this.sampleRate = 44100;
      this.state = 'running';
      this.destination = {};
      this.currentTime = 0;
      window.testAudio = this;
      this.heard = [];
    }
    createScriptProcessor(size, inputs, outputs) {
      this.processor = { size, outputs, onaudioprocess: null, connect() {}, disconnect() {} };
      return this.processor;
    }
    resume() { this.state = 'running'; return Promise.resolve(); }
    suspend() { this.state = 'suspended'; return Promise.resolve(); }
    close() { this.state = 'closed'; return Promise.resolve(); }
    addEventListener() {}
    removeEventListener() {}
    take(frames) {  // whole buffers, at least `frames`: every frame mixed is kept
      const { size, outputs } = this.processor;
      const channels = Array.from({ length: outputs }, () => new Float32Array(size));
      const event = { outputBuffer: { numberOfChannels: outputs, length: size, getChannelData: (c) => channels[c] } };
      const left = new Float32Array(Math.ceil(frames / size) * size);
      for (let at = 0; at < left.length; at += size) {
        this.processor.onaudioprocess(event);
        left.set(channels[0], at);
      }
      this.heard.push(left);
    }
  }
  window.AudioContext = TestAudioContext;
  delete window.webkitAudioContext;
}

/// In the page: the period of what was heard from its first sound on, the smallest shift
/// past `shortest` samples after which the `stretch` samples from the first sound come again exactly.
function musicPeriod({ shortest, stretch }) {
  const heard = window.testAudio ? window.testAudio.heard[0] : null;
  if (!heard) return { error: 'nothing was heard' };
  const start = heard.findIndex((v) => v !== 0);
  if (start < 0) return { error: 'the music was silent' };
  for (let shift = shortest; start + shift + stretch <= heard.length; ++shift) {
    if (heard[start + shift] !== heard[start]) continue;
    let same = true;
    for (let i = 1; i < stretch && same; ++i) same = heard[start + shift + i] === heard[start + i];
    if (same) return { start, period: shift };
  }
  return { start, error: `no stretch repeats within ${heard.length - start} samples` };
}

/// In the page: the first sample of the second take that the music one period earlier
/// does not account for, louder than `audible`.
function effectStart({ period, audible }) {
  const [first, second] = window.testAudio.heard;
  const all = new Float32Array(first.length + second.length);
  all.set(first);
  all.set(second, first.length);
  for (let i = 0; i < second.length; ++i) {
    const at = first.length + i;
    if (Math.abs(all[at] - all[at - period]) > audible) return i;
  }
  return -1;
}

const MUSIC_ASKED = /\taudio\tmusic_play\tMusic_Background\.mp3\tloop$/;
const MUSIC_ARRIVED = /\tlog\taudio: the music "Music_Background\.mp3" has arrived$/;
const PLAY_SOUND = /\taudio\teffect_play\tplay_btn\.mp3$/;

/// Holds the page's music file back until `release()` is called.
async function holdMusic(page) {
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  await page.route('**/music.mp3', async (route) => { await released; await route.continue(); });
  return release;
}

/// Clicks a design point until the game says `pattern` (the menu takes no touch while it fades in).
async function clickUntil(page, log, point, pattern, what) {
  const from = log.mark();
  for (let attempt = 0; attempt < 40 && !log.find(pattern, from); ++attempt) {
    await page.mouse.click(point.x, point.y);
    await page.waitForTimeout(250);
  }
  await log.waitFor(pattern, what, from, 5);
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrell-sound-web-'));
  const context = await chromium.launchPersistentContext(work, {
    executablePath: chromiumPath(), args: chromiumArgs(), headless: true, viewport: { width: 1024, height: 768 },
    serviceWorkers: 'block',  // every page fetches its files itself, as the routes below hold or refuse them
  });
  const errors = [];
  /// A fresh page of the game with the test's AudioContext and the trace on the console.
  const gamePage = async (before = async () => {}) => {
    const page = await context.newPage();
    page.on('pageerror', (error) => errors.push(error.stack || error.message));
    await page.addInitScript(audioThatTheTestTakes);
    const log = new Console(page);
    const done = await before(page);
    await page.goto(`${pageUrl}${pageUrl.includes('?') ? '&' : '?'}trace`);
    return { page, log, done };
  };
  try {
    const { page, log, done: releaseMusic } = await gamePage(holdMusic);
    let period = 0;

    await check('the page\'s music starts when it arrives, from its beginning, and loops at its length, 1,209,600 samples, with no gap', async () => {
      await log.waitFor(MUSIC_ASKED, 'the menu\'s music', 0, 60);
      const opened = await page.evaluate(() => Boolean(window.testAudio && window.testAudio.processor));
      expect(opened, 'the game opened no script processor on the test\'s AudioContext');
      await page.waitForTimeout(1000);
      expect(!log.find(MUSIC_ARRIVED), 'the music came in while it was held back');
      releaseMusic();
      await log.waitFor(MUSIC_ARRIVED, 'the music\'s arrival', 0, 20);
      await page.evaluate((frames) => window.testAudio.take(frames), MUSIC_SAMPLES + 2 * RATE);
      const found = await page.evaluate(musicPeriod, { shortest: 20 * RATE, stretch: RATE / 10 });
      expect(!found.error, found.error);
      period = found.period;
      expect(period === MUSIC_SAMPLES, `the music repeats every ${period} samples, not ${MUSIC_SAMPLES}`);
      expect(found.start < EFFECT_STARTS_WITHIN, `the music's first sound comes ${found.start} samples in`);
      return `${period} samples, ${(period / RATE).toFixed(3)} s`;
    });

    await check('the play button\'s sound starts at once', async () => {
      expect(period > 0, 'the music\'s period is not known');
      await clickUntil(page, log, PLAY_BUTTON, PLAY_SOUND, 'the play button\'s sound');
      await page.evaluate((frames) => window.testAudio.take(frames), RATE / 2);
      const start = await page.evaluate(effectStart, { period, audible: AUDIBLE });
      expect(start >= 0, 'nothing but the music was heard after the play button');
      expect(start < EFFECT_STARTS_WITHIN, `the sound starts ${start} samples (${(start / RATE * 1000).toFixed(1)} ms) late`);
      return `${start} samples in`;
    });

    await check('switched off, the page\'s sound is suspended, and a touch or the music arriving leaves it so; switched on, it runs', async () => {
      await page.close();  // one game a browser: the next page's starts once this one is gone
      const { page: menu, log: menuLog, done: release } = await gamePage(holdMusic);
      await menuLog.waitFor(MUSIC_ASKED, 'the menu\'s music', 0, 60);
      const state = () => menu.evaluate(() => window.testAudio.state);
      const stateBecomes = async (wanted) => {
        for (let i = 0; i < 50 && await state() !== wanted; ++i) await menu.waitForTimeout(100);
        return state();
      };
      await clickUntil(menu, menuLog, SOUND_BUTTON, /\taudio\tmusic_volume\t0\.0$/, 'the sound switched off');
      let now = await stateBecomes('suspended');
      expect(now === 'suspended', `switched off, the sound is ${now}, not suspended`);
      release();
      await menuLog.waitFor(MUSIC_ARRIVED, 'the music\'s arrival', 0, 20);
      await menu.mouse.click(NO_BUTTON.x, NO_BUTTON.y);
      await menu.waitForTimeout(500);
      now = await state();
      expect(now === 'suspended', `with the sound off, the music's arrival and a touch left it ${now}`);
      const on = menuLog.mark();
      await menu.mouse.click(SOUND_BUTTON.x, SOUND_BUTTON.y);
      await menuLog.waitFor(/\taudio\tmusic_volume\t1\.0$/, 'the sound switched on', on, 5);
      now = await stateBecomes('running');
      expect(now === 'running', `switched on, the sound is ${now}, not running`);
      await menu.evaluate((frames) => window.testAudio.take(frames), RATE / 2);
      const heard = await menu.evaluate((audible) => window.testAudio.heard[0].some((v) => Math.abs(v) > audible), AUDIBLE);
      expect(heard, 'switched on again, nothing is heard');
      await menu.close();
      return 'suspended while off, running again when on';
    });

    await check('a music the server does not have is one line, and the game plays on with its sounds', async () => {
      const { page: silent, log: silentLog } = await gamePage((p) => p.route('**/music.mp3', (route) => route.fulfill({ status: 404 })));
      const said = await silentLog.waitFor(/audio: the music "Music_Background\.mp3" did not arrive/, 'the missing music\'s line', 0, 60);
      expect(/\(music\.mp3: the server answered 404\); playing on without it$/.test(said), `the line says: ${said}`);
      await clickUntil(silent, silentLog, PLAY_BUTTON, PLAY_SOUND, 'the play button\'s sound');
      await silentLog.waitFor(/\tscene\tPlay_Area$/, 'the play area', 0, 10);
      await silent.evaluate((frames) => window.testAudio.take(frames), RATE / 2);
      const heard = await silent.evaluate((audible) => window.testAudio.heard[0].some((v) => Math.abs(v) > audible), AUDIBLE);
      expect(heard, 'the play button\'s sound was not heard');
      // Said once on the console, and once in the trace.
      const naming = (trace) => silentLog.lines.filter((line) => /Music_Background\.mp3/.test(line) &&
        !MUSIC_ASKED.test(line) && /^\d+\t/.test(line) === trace);
      for (const [lines, where] of [[naming(false), 'on the console'], [naming(true), 'in the trace']]) {
        expect(lines.length === 1, `the music is named in ${lines.length} lines ${where}: ${lines.join(' | ')}`);
      }
      return said.replace(/^.*audio: /, 'audio: ');
    });

    await check('no script error on the page', async () => {
      expect(errors.length === 0, errors.join('; '));
    });
  } finally {
    await context.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().then(() => {
  const passed = results.filter(Boolean).length;
  const failed = results.length - passed;
  console.log(`web sound: ${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}, (error) => {
  console.log(`not ok - the page's sound test could not run: ${error.stack || error}`);
  console.log(`web sound: ${results.filter(Boolean).length} passed, ${results.filter((r) => !r).length + 1} failed`);
  process.exit(1);
});
