// The page with a real world leaderboard: a vantrell-board of the test's own (SQLite, on a
// free 127.0.0.1 port, another origin than the page's) takes a game the desktop build's
// built-in player recorded on one of its tickets. The board's own page links the score to
// the game page's watch view (?replay=); followed, the view plays the recording to the
// same result record as `vantrell --verify` gives, its bar's pause holds the frame and 4x
// plays on faster. Then the page plays on the board (?board=): the built-in player's game
// in the page is sent and accepted under the name typed into the page's field, the score
// board shows its world rank, the key and name are an item of their own beside the
// settings; with the board out of reach the game plays all the same.
//
// Usage: node tests/program/web/board_test.js <page url> <screenshot folder>
// Environment: CHROMIUM, NODE_PATH (as phone_test.js), VANTRELL_PROGRAM (the desktop
// build), VANTRELL_BOARD (the vantrell-board to start); scripts/web-test sets them.
'use strict';

const { chromium } = require('playwright-core');
const { execFileSync, spawn } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromiumPath, chromiumArgs } = require('../../helpers/chromium');
const { Console, check, expect, results } = require('./page_checks');

const [pageUrl, shotsDir] = process.argv.slice(2);
const DESKTOP = process.env.VANTRELL_PROGRAM;
const BOARD = process.env.VANTRELL_BOARD;
if (!pageUrl || !shotsDir || !DESKTOP || !BOARD) {
  console.error('usage: VANTRELL_PROGRAM=... VANTRELL_BOARD=... node tests/program/web/board_test.js <page url> <screenshot folder>');
  process.exit(2);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrell-board-web-'));

/// The board started on a free port, allowing the page's origin; resolves to its address.
function startBoard(extra) {
  const board = spawn(BOARD, ['--listen', '127.0.0.1:0', '--db', path.join(work, 'board.sqlite'),
    '--allow-origin', new URL(pageUrl).origin, ...extra], { stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  board.stderr.on('data', (chunk) => { errors += chunk; });
  const address = new Promise((resolve, reject) => {
    let out = '';
    board.stdout.on('data', (chunk) => {
      out += chunk;
      const listening = /listening on (http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (listening) resolve(listening[1]);
    });
    board.on('exit', (status) => reject(new Error(`vantrell-board ended (${status}): ${errors}`)));
  });
  return { board, address };
}

async function requestJson(url, body) {
  const response = await fetch(url, body === undefined ? {} : {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

/// A game the desktop build's built-in player plays on `seed`: its recording, and what
/// --verify says of it as the trace's result record ("FRAME\tresult\tSCORE\tHITS\tWRONG\tEND").
function recordedGame(seed) {
  const games = path.join(work, 'games');
  fs.mkdirSync(games, { recursive: true });
  execFileSync(DESKTOP, ['--headless', '--autoplay=1500', '--game-seed', String(seed), '--record-games', games,
    '--frames', '3000', '--settings', path.join(work, 'made.json')], { stdio: 'ignore' });
  const file = path.join(games, `game-${seed}.txt`);
  const verdict = JSON.parse(execFileSync(DESKTOP, ['--verify', file], { encoding: 'utf8' }));
  const [game] = verdict.games;
  return {
    text: fs.readFileSync(file, 'utf8'),
    rules: verdict.rules,
    score: game.score,
    result: `${game.frame}\tresult\t${game.score}\t${game.good_hits}\t${game.wrong_shots}\t${game.end}`,
  };
}

const frameOf = (record) => Number(record.split('\t')[0]);

async function main() {
  const { board, address } = startBoard(['--game-url', pageUrl]);
  const context = await chromium.launchPersistentContext(fs.mkdtempSync(path.join(work, 'profile-')), {
    executablePath: chromiumPath(), args: chromiumArgs(), headless: true, viewport: { width: 1024, height: 768 },
  });
  const errors = [];
  try {
    const boardUrl = await address;
    const page = context.pages()[0] || await context.newPage();
    page.on('pageerror', (error) => errors.push(error.stack || error.message));
    const log = new Console(page);
    let game;

    await check('a game recorded on a ticket of the board is accepted with its score', async () => {
      const ticket = await requestJson(`${boardUrl}/v1/tickets`, {});
      expect(ticket.status === 201, `ticket: ${ticket.status} ${JSON.stringify(ticket.body)}`);
      game = recordedGame(ticket.body.seed);
      const verdict = await requestJson(`${boardUrl}/v1/scores`, {
        ticket: ticket.body.ticket, name: 'Watcher', player_key: crypto.randomBytes(16).toString('hex'),
        rules: game.rules, score: game.score, replay: game.text,
      });
      expect(verdict.status === 200 && verdict.body.status === 'accepted',
        `score: ${verdict.status} ${JSON.stringify(verdict.body)}`);
      return `score ${game.score}`;
    });

    await check('the board\'s page links the score to the watch view, which plays it to --verify\'s result', async () => {
      expect(game, 'no game was accepted');
      await page.goto(boardUrl + '/');
      const link = page.locator('a', { hasText: 'watch' }).first();
      const href = await link.getAttribute('href');
      expect(href && href.startsWith(pageUrl), `the link goes to ${href}`);
      // ?trace writes the game's trace to the console.
      await page.goto(`${href}&trace`);
      await page.waitForSelector('#watch-bar button[data-watch="pause"]', { timeout: 60000 });
      await log.waitFor(/\tscene\tPlay_Area$/, 'the watched game', 0, 60);

      // Held: nothing runs while paused, and it plays on from the frame it held.
      await page.click('#watch-bar button[data-watch="pause"]');
      const pausedLine = await log.waitFor(/\tlog\twatch: paused at frame \d+$/, 'the pause');
      const held = Number(/frame (\d+)$/.exec(pausedLine)[1]);
      expect(await page.getAttribute('#watch-bar button[data-watch="pause"]', 'aria-label') === 'Play',
        'the bar does not offer to play on');
      const from = log.mark();
      await page.waitForTimeout(1000);
      const ran = log.lines.slice(from).filter((line) => /^\d+\t/.test(line) && frameOf(line) > held);
      expect(ran.length === 0, `frames ran while paused: ${ran[0]}`);
      await page.click('#watch-bar button[data-watch="pause"]');
      const playing = await log.waitFor(/\tlog\twatch: playing at 1x from frame \d+$/, 'playing on');
      expect(playing.endsWith(`frame ${held}`), `held at frame ${held}, ${playing}`);

      await page.click('#watch-bar button[data-watch="4x"]');
      await log.waitFor(/\tlog\twatch: playing at 4x from frame \d+$/, 'playing at 4x');
      expect(await page.getAttribute('#watch-bar button[data-watch="4x"]', 'aria-pressed') === 'true',
        'the bar does not show 4x');
      const result = await log.waitFor(/\tresult\t/, 'the result record', 0, 90);
      expect(result === game.result, `the page's ${JSON.stringify(result)}, --verify's ${JSON.stringify(game.result)}`);
      fs.mkdirSync(shotsDir, { recursive: true });
      await page.screenshot({ path: path.join(shotsDir, 'watch-board.png') });
      return `held at frame ${held}; ${result.replace(/\t/g, ' ')}`;
    });

    await check('a game played in the page on ?board= is accepted under the name typed in, and ranked', async () => {
      const player = await context.newPage();
      player.on('pageerror', (error) => errors.push(error.stack || error.message));
      const played = new Console(player);
      await player.goto(`${pageUrl}?board=${encodeURIComponent(boardUrl)}&autoplay=2500&trace`);
      await player.waitForSelector('#board-name input', { timeout: 60000 });
      await player.fill('#board-name input', 'Pagey');
      await player.press('#board-name input', 'Enter');
      await played.waitFor(/\tlog\tboard: playing as Pagey$/, 'the name taken');
      const result = await played.waitFor(/\tresult\t/, 'the game\'s end', 0, 90);
      const score = Number(result.split('\t')[2]);
      const line = await played.waitFor(/\tlog\tworld line: World #\d+ of \d+$/, 'the world rank', 0, 60);
      const top = await requestJson(`${boardUrl}/v1/top?limit=10`);
      const entry = top.body.top.find((row) => row.name === 'Pagey');
      expect(entry && entry.score === score, `the board's top: ${JSON.stringify(top.body)}; the page's score ${score}`);
      expect(line.endsWith(`World #${entry.rank} of ${top.body.top.length}`), `${line}, the board: rank ${entry.rank}`);
      const stored = await player.evaluate(() => ({
        player: JSON.parse(localStorage.getItem('vantrell:board-player')),
        settings: JSON.parse(localStorage.getItem('vantrell:/settings/settings.json') || '{}'),
      }));
      expect(stored.player.name === 'Pagey' && /^[0-9a-f]{32}$/.test(stored.player.player_key || stored.player.playerKey),
        `the player item: ${JSON.stringify(stored.player)}`);
      const settingsKeys = Object.keys(stored.settings).sort().join(' ');
      expect(settingsKeys === 'Is_High_Score Is_Score isRunMoreThanOnce', `the settings hold ${settingsKeys}`);
      await player.close();
      return `${line.split('\t').pop()}, score ${score}`;
    });

    await check('with the board out of reach the page plays as without one', async () => {
      // The closed tab's hold on the game goes a moment after it closed; until then a new tab does not start.
      for (const end = Date.now() + 10000; Date.now() < end;) {
        const held = await page.evaluate(async () => (await navigator.locks.query()).held.some((lock) => lock.name === 'vantrell-game'));
        if (!held) break;
        await page.waitForTimeout(100);
      }
      const offline = await context.newPage();
      offline.on('pageerror', (error) => errors.push(error.stack || error.message));
      const played = new Console(offline);
      await offline.goto(`${pageUrl}?board=${encodeURIComponent('http://127.0.0.1:9')}&autoplay=2500&trace`);
      await played.waitFor(/\tresult\t/, 'the game\'s end', 0, 90).catch((error) => {
        throw new Error(`${error.message}; the page said: ${played.lines.slice(-8).join(' | ')}`);
      });
      await offline.waitForTimeout(1000);
      const world = played.find(/\tlog\tworld line: World/);
      expect(!world, `an offline game was ranked: ${world}`);
      await offline.close();
    });

    await check('no script error on the page', async () => {
      expect(errors.length === 0, errors.join('; '));
    });
  } finally {
    await context.close();
    board.kill('SIGTERM');
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().then(() => {
  const passed = results.filter(Boolean).length;
  const failed = results.length - passed;
  console.log(`web board: ${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}, (error) => {
  console.log(`not ok - the board's browser test could not run: ${error.stack || error}`);
  console.log(`web board: ${results.filter(Boolean).length} passed, ${results.filter((r) => !r).length + 1} failed`);
  process.exit(1);
});
