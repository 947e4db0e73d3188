// What the browser tests share: a page's console lines with waits for a line, and the
// checks, each printed as "ok - ..." or "not ok - ...: why" and counted in `results`.
'use strict';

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
  /// Index of the first line at or after `from` that matches, once it has arrived.
  async waitForIndex(pattern, what, from = 0, seconds = 20) {
    await this.waitFor(pattern, what, from, seconds);
    return this.lines.findIndex((line, i) => i >= from && pattern.test(line));
  }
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

module.exports = { Console, check, expect, results };
