// The page after a run on a laptop's screen, as docs/web.png shows it.
//
//   NODE_PATH=.../node_modules node web/tools/screenshot.js SITE_DIR OUTPUT.png
'use strict';
const { startBrowser, openPage, runToEnd } = require('./browser');

async function main() {
  const [siteDir, output] = process.argv.slice(2);
  const session = await startBrowser(siteDir);
  try {
    const page = await openPage(session, '?scenario=C_Alt&rounds=50&seed=42', { viewport: { width: 1366, height: 768 } });
    await runToEnd(page);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: output });
  } finally {
    await session.close();
  }
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
