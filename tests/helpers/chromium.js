// Chromium as the browser test (tests/program/web) and the page's benchmark (bench/web)
// start it: which one, and with what flags.
'use strict';

const { execFileSync } = require('child_process');

/// The browser: CHROMIUM when set, else chromium (or chromium-browser) on PATH.
function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch (_) { /* try the next name */ }
  }
  throw new Error('no chromium on PATH: install Debian\'s chromium or set CHROMIUM');
}

/// Headless, and quiet on the network: no background fetches, updates or sync, whose
/// refused connections would only slow it down. The extra flags come after these.
function chromiumArgs(...extra) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', ...extra];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // root has no sandbox to drop into
  return args;
}

module.exports = { chromiumPath, chromiumArgs };
