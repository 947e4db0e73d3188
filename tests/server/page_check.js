// The board's page as a phone's browser shows it: headless Chromium at 390x844 CSS
// pixels loads it and prints, as one JSON line, the table's rows as text, whether any
// name made an element of its own, and whether the page fits the phone's width.
//
// Usage: node tests/server/page_check.js <page url>
// Environment: CHROMIUM (default: chromium on PATH), NODE_PATH (where playwright-core is).
'use strict';

const { chromium } = require('playwright-core');
const { chromiumPath, chromiumArgs } = require('../helpers/chromium');

const [pageUrl] = process.argv.slice(2);
if (!pageUrl) {
  console.error('usage: node tests/server/page_check.js <page url>');
  process.exit(2);
}

(async () => {
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: chromiumArgs() });
  try {
    const page = await browser.newPage({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
    const scripts = [];
    page.on('console', (message) => scripts.push(message.text()));
    const response = await page.goto(pageUrl);
    const seen = await page.evaluate(() => ({
      rows: [...document.querySelectorAll('tbody tr')].map((row) =>
        [...row.querySelectorAll('td')].map((cell) => cell.textContent)),
      links: [...document.querySelectorAll('tbody a')].map((a) => a.getAttribute('href')),
      namesWithElements: [...document.querySelectorAll('td.name')].filter((cell) => cell.children.length > 0).length,
      fitsWidth: document.documentElement.scrollWidth <= window.innerWidth,
    }));
    seen.status = response.status();
    seen.console = scripts;
    console.log(JSON.stringify(seen));
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
