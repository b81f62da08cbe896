// The page on a phone, a laptop and a projector, measured from its elements in headless
// Chromium: no sideways scrolling; the surface square and, on a phone, first; the whole-run
// view drawn at the device's pixel ratio; on a projector the page's lettering at least 16 px and
// the surface scaled so that its letters reach it too; the same with every section open. Then axe-core's accessibility rules
// over the page with every section open, which must find nothing.
//
//   node web/tools/layout_test.js SITE_DIR [--screenshots DIR]
'use strict';
const path = require('path');
const { startBrowser, openPage, runToEnd } = require('./browser');

const [siteDir, ...flags] = process.argv.slice(2);
const shotsAt = flags.indexOf('--screenshots');
const shots = shotsAt >= 0 ? flags[shotsAt + 1] : null;
const { check, finish } = require('./checks');

// What the checks measure, in the page.
function measure() {
  const rect = (id) => document.getElementById(id).getBoundingClientRect();
  const surface = rect('surface');
  const figure = document.getElementById('run-figure');
  // The smallest lettering shown: every visible element with text of its own.
  let smallest = Infinity;
  let smallestText = '';
  for (const element of document.querySelectorAll('header *, main *, #message-box *')) {
    const own = [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim() !== '');
    if (!own || element.getClientRects().length === 0 || element.closest('details:not([open])') && element.tagName !== 'SUMMARY') continue;
    const size = parseFloat(getComputedStyle(element).fontSize);
    if (size < smallest) {
      smallest = size;
      smallestText = element.textContent.trim().slice(0, 40);
    }
  }
  return {
    width: innerWidth,
    scrollWidth: document.documentElement.scrollWidth,
    surface: { width: surface.width, height: surface.height, top: surface.top },
    controlsTop: rect('controls').top,
    figure: { css: figure.clientWidth, backing: figure.width, font: Number(figure.dataset.fontPixels) },
    ratio: devicePixelRatio,
    smallest,
    smallestText,
  };
}

async function main() {
  const session = await startBrowser(siteDir);
  try {
    const screens = [
      { label: 'a phone, 390 x 844', width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
      { label: 'a laptop, 1366 x 768', width: 1366, height: 768, deviceScaleFactor: 1 },
      { label: 'a projector, 1920 x 1080', width: 1920, height: 1080, deviceScaleFactor: 1 },
    ];
    for (const screen of screens) {
      const page = await openPage(session, '?scenario=C/I_Alt&rounds=50&seed=4&benefit=3');
      await page.setViewport(screen);
      const opened = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(scrollY))));
      check(`${screen.label}: the page opens at its top`, opened === 0, `scrolled to ${opened}`);
      await runToEnd(page);
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const m = await page.evaluate(measure);
      const label = screen.label;
      check(`${label}: no sideways scrolling`, m.scrollWidth <= m.width, `${m.scrollWidth} wide in ${m.width}`);
      check(`${label}: the surface stays square`, Math.abs(m.surface.width - m.surface.height) < 0.5 && m.surface.width > 0,
        JSON.stringify(m.surface));
      check(`${label}: the whole-run view drawn at the device's pixel ratio`,
        Math.abs(m.figure.backing - Math.round(m.figure.css * m.ratio)) <= 1, JSON.stringify(m.figure));
      if (screen.isMobile) {
        check(`${label}: the charts come first`, m.surface.top < m.controlsTop && m.surface.width <= m.width,
          `surface at ${m.surface.top}, controls at ${m.controlsTop}`);
      }
      if (screen.width >= 1920) {
        // The surface's smallest letters are 11 px at 600 x 600.
        check(`${label}: lettering of at least 16 px`, m.smallest >= 16 && m.figure.font >= 16 &&
          (m.surface.width / 600) * 11 >= 16, `smallest ${m.smallest} px ("${m.smallestText}"), figure ${m.figure.font} px, surface ${m.surface.width} px`);
      }
      await page.$$eval('details', (all) => all.forEach((details) => { details.open = true; }));
      const open = await page.evaluate(() => [document.documentElement.scrollWidth, innerWidth]);
      check(`${label}: no sideways scrolling with the settings and the model's notes open`, open[0] <= open[1], open.join(' in '));
      await page.$$eval('details', (all) => all.forEach((details) => { details.open = false; }));
      if (shots) {
        const name = `web-${screen.width}x${screen.height}.png`;
        await page.screenshot({ path: path.join(shots, name) });
        console.log(`saved ${path.join(shots, name)}`);
      }
      await page.close();
    }

    // Accessibility, with every section open and a run's results shown.
    const page = await openPage(session, '?scenario=C_Alt&rounds=5&seed=1');
    await page.setViewport({ width: 1366, height: 768 });
    await runToEnd(page);
    await page.$$eval('details', (all) => all.forEach((details) => { details.open = true; }));
    await page.$eval('#many-runs', (input) => { input.value = '2'; });
    await page.click('#many-start');
    await page.waitForFunction(() => document.body.dataset.many === 'done', { timeout: 60000 });
    await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
    const results = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
    const found = results.violations.map((v) => `${v.id} (${v.nodes.length}): ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`);
    check(`axe-core ${results.testEngine.version}: no violations`, results.violations.length === 0, found.join('; '));
    await page.close();
  } finally {
    await session.close();
  }
  finish('layout');
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
