// What the page plays, sample for sample: the page's own SDL2_mixer decoding the page's
// own (slimmed) MP3s. The page gets an AudioContext of the test's own at the music's
// 44.1 kHz, whose script processor the game mixes into only when the test asks, as fast
// as the wasm mixes. The menu's music must repeat at its length, 1,209,600 samples (16
// bars at 140 bpm, the desktop's too), with no gap at the loop point; the play button's
// sound, told apart from the music by taking away the music one loop earlier, must start
// within 5 ms of the frame that plays it. With the sound switched off nothing can be
// heard, and the AudioContext is suspended (its script processor then calls the game no
// more) until the sound is switched on again; a touch meanwhile does not start it.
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

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrell-sound-web-'));
  const context = await chromium.launchPersistentContext(work, {
    executablePath: chromiumPath(), args: chromiumArgs(), headless: true, viewport: { width: 1024, height: 768 },
  });
  const errors = [];
  try {
    const page = context.pages()[0] || await context.newPage();
    page.on('pageerror', (error) => errors.push(error.stack || error.message));
    await page.addInitScript(audioThatTheTestTakes);
    const log = new Console(page);
    await page.goto(`${pageUrl}${pageUrl.includes('?') ? '&' : '?'}trace`);
    let period = 0;

    await check('the page\'s music loops at its length, 1,209,600 samples, with no gap', async () => {
      await log.waitFor(/\taudio\tmusic_play\tMusic_Background\.mp3\tloop$/, 'the menu\'s music', 0, 60);
      const opened = await page.evaluate(() => Boolean(window.testAudio && window.testAudio.processor));
      expect(opened, 'the game opened no script processor on the test\'s AudioContext');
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
      const from = log.mark();
      for (let attempt = 0; attempt < 40 && !log.find(/\taudio\teffect_play\tplay_btn\.mp3$/, from); ++attempt) {
        await page.mouse.click(PLAY_BUTTON.x, PLAY_BUTTON.y);  // the menu takes no touch while it fades in
        await page.waitForTimeout(250);
      }
      await log.waitFor(/\taudio\teffect_play\tplay_btn\.mp3$/, 'the play button\'s sound', from, 5);
      await page.evaluate((frames) => window.testAudio.take(frames), RATE / 2);
      const start = await page.evaluate(effectStart, { period, audible: AUDIBLE });
      expect(start >= 0, 'nothing but the music was heard after the play button');
      expect(start < EFFECT_STARTS_WITHIN, `the sound starts ${start} samples (${(start / RATE * 1000).toFixed(1)} ms) late`);
      return `${start} samples in`;
    });

    await check('switched off, the page\'s sound is suspended, and a touch leaves it so; switched on, it runs', async () => {
      await page.close();  // one game a browser: the next page's starts once this one is gone
      const menu = await context.newPage();
      menu.on('pageerror', (error) => errors.push(error.stack || error.message));
      await menu.addInitScript(audioThatTheTestTakes);
      const menuLog = new Console(menu);
      await menu.goto(`${pageUrl}${pageUrl.includes('?') ? '&' : '?'}trace`);
      await menuLog.waitFor(/\taudio\tmusic_play\tMusic_Background\.mp3\tloop$/, 'the menu\'s music', 0, 60);
      const state = () => menu.evaluate(() => window.testAudio.state);
      const stateBecomes = async (wanted) => {
        for (let i = 0; i < 50 && await state() !== wanted; ++i) await menu.waitForTimeout(100);
        return state();
      };
      expect(await state() === 'running', `the sound is ${await state()} before it is switched off`);
      const off = menuLog.mark();
      for (let attempt = 0; attempt < 40 && !menuLog.find(/\taudio\tmusic_volume\t0\.0$/, off); ++attempt) {
        await menu.mouse.click(SOUND_BUTTON.x, SOUND_BUTTON.y);  // the menu takes no touch while it fades in
        await menu.waitForTimeout(250);
      }
      await menuLog.waitFor(/\taudio\tmusic_volume\t0\.0$/, 'the sound switched off', off, 5);
      let now = await stateBecomes('suspended');
      expect(now === 'suspended', `switched off, the sound is ${now}, not suspended`);
      await menu.mouse.click(NO_BUTTON.x, NO_BUTTON.y);
      await menu.waitForTimeout(500);
      now = await state();
      expect(now === 'suspended', `a touch with the sound off left it ${now}`);
      const on = menuLog.mark();
      await menu.mouse.click(SOUND_BUTTON.x, SOUND_BUTTON.y);
      await menuLog.waitFor(/\taudio\tmusic_volume\t1\.0$/, 'the sound switched on', on, 5);
      now = await stateBecomes('running');
      expect(now === 'running', `switched on, the sound is ${now}, not running`);
      await menu.evaluate((frames) => window.testAudio.take(frames), RATE / 2);
      const heard = await menu.evaluate((audible) => window.testAudio.heard[0].some((v) => Math.abs(v) > audible), AUDIBLE);
      expect(heard, 'switched on again, nothing is heard');
      return 'suspended while off, running again when on';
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
