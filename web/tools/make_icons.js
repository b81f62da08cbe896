// The page's app icons as PNG, drawn from web/page/icon.svg by Debian's Chromium: 192 and 512
// pixels; the drawing keeps to the middle 80 %, so that launchers may cut a shape of their own.
// Run by hand when the icon changes; the PNGs are kept in web/page/.
//
//   NODE_PATH=.../node_modules node web/tools/make_icons.js
'use strict';
const fs = require('fs');
const path = require('path');
const { launchBrowser } = require('./browser');

async function main() {
  const folder = path.join(__dirname, '..', 'page');
  const svg = fs.readFileSync(path.join(folder, 'icon.svg'), 'utf8');
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    for (const [name, size] of [['icon-192.png', 192], ['icon-512.png', 512]]) {
      await page.setViewport({ width: size, height: size, deviceScaleFactor: 1 });
      await page.setContent(`<html><body style="margin:0">${svg.replace('width="512" height="512"', `width="${size}" height="${size}"`)}</body></html>`);
      await page.screenshot({ path: path.join(folder, name), clip: { x: 0, y: 0, width: size, height: size } });
      console.log(`saved ${name}`);
    }
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
