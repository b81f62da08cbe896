// The page as an app, in headless Chromium: installable (its manifest and service worker as the
// browser's own check of installability finds them), running offline after one visit (the
// server stopped and the browser's network off: the page loads, a run ends normally, "Many runs"
// finishes), and updating when the site does (a changed file and its new service worker offered
// at the next visit, used at "Use it now", and kept offline from then on).
//
//   node web/tools/offline_test.js SITE_DIR
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve } = require('./static_server');
const { launchBrowser, runToEnd, setSpeed } = require('./browser');
const { writeServiceWorker } = require('./site_version');
const { check, finish } = require('./checks');

const [siteDir] = process.argv.slice(2);
const template = path.join(__dirname, '..', 'page', 'service_worker.js.in');

// The server on `port` (0: any free one), with a stop that drops its open connections too.
async function start(folder, port) {
  const { server, url } = await serve(folder, port);
  return {
    url,
    port: server.address().port,
    stop: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

const loaded = (page) => page.waitForSelector('body[data-loaded="true"]', { timeout: 30000 });
const controlled = (page) => page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });

async function runs(page, label) {
  await setSpeed(page, 'fastest');
  await runToEnd(page);
  const memo = await page.$eval('#memo', (element) => element.value);
  await page.$eval('#many-runs', (input) => { input.value = '2'; });
  await page.click('#many-start');
  await page.waitForFunction(() => ['done', 'failed'].includes(document.body.dataset.many), { timeout: 60000 });
  const many = await page.evaluate(() => document.body.dataset.many);
  check(`${label}: a run ends normally and "Many runs" finishes`, memo.includes('Normal End of Job') && many === 'done',
    `${JSON.stringify(memo)}, many ${many}`);
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zantrel-site-'));
  fs.cpSync(siteDir, folder, { recursive: true });
  const browser = await launchBrowser();
  let server = await start(folder, 0);
  const { port } = server;
  const query = '?scenario=C_Alt&rounds=5&seed=3';
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(server.url + query);
    await loaded(page);
    await controlled(page);
    const client = await page.createCDPSession();
    const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
    const manifest = await client.send('Page.getAppManifest');
    check('installable: the browser finds no fault with the manifest, the icons or the service worker',
      installabilityErrors.length === 0 && manifest.errors.length === 0,
      JSON.stringify({ installabilityErrors, manifest: manifest.errors }));

    // The network off: no server, and the browser offline.
    await server.stop();
    await page.setOfflineMode(true);
    await page.reload();
    await loaded(page);
    const title = await page.title();
    check('offline after one visit: the page loads from what its service worker kept', title === 'Zantrel Simulation', title);
    await runs(page, 'offline');

    // A new version of the site: a changed page, and the service worker made for it.
    const kept = JSON.parse(/const files = (\[.*\]);/.exec(fs.readFileSync(path.join(folder, 'service_worker.js'), 'utf8'))[1]);
    const index = path.join(folder, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>Zantrel Simulation</title>', '<title>Zantrel Simulation, updated</title>'));
    writeServiceWorker(template, folder, kept);
    server = await start(folder, port);
    await page.setOfflineMode(false);
    await page.reload();
    await loaded(page);
    const before = await page.title();
    await page.waitForSelector('#update-box:not([hidden])', { timeout: 30000 });
    await Promise.all([page.waitForNavigation({ timeout: 30000 }), page.click('#update-now')]);
    await loaded(page);
    const after = await page.title();
    check('the site updated: the old version still shown, the new one offered, and shown at "Use it now"',
      before === 'Zantrel Simulation' && after === 'Zantrel Simulation, updated', `${before} then ${after}`);

    await server.stop();
    server = null;
    await page.setOfflineMode(true);
    await page.reload();
    await loaded(page);
    check('offline again: the new version kept', (await page.title()) === 'Zantrel Simulation, updated', await page.title());
    await runs(page, 'offline, updated');
    check('no uncaught exception in the page', errors.length === 0, errors.join('; '));
  } finally {
    await browser.close();
    if (server) await server.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  finish('offline');
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
