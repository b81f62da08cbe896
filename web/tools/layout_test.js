// The page on a phone (upright and on its side), a laptop and a projector, measured from its
// elements in headless Chromium, at load and after a run: no sideways scrolling, even with every
// section open; the surface and the run's controls on the first screen together, Start in view;
// no box blank at any time; every canvas drawn at the screen's pixel ratio and undistorted, the
// surface at whole screen pixels (the window's own 600 x 600 on the laptop); touch targets of at
// least 44 x 44 pixels; "What happened" in view at the end of a run on the laptop and the
// projector; on the projector no lettering below 16 px, the canvases' and the surface's included;
// every colour the page's own views draw with at least 3:1 against their white. Then axe-core's
// accessibility rules in the page's states (at load, paused with the iteration shown, after a run
// with every section open, a table of many runs, a sweep, a message): no violations.
//
//   node web/tools/layout_test.js SITE_DIR [--screenshots DIR]
'use strict';
const path = require('path');
const { startBrowser, openPage, runToEnd } = require('./browser');
const { check, finish } = require('./checks');

const [siteDir, ...flags] = process.argv.slice(2);
const shotsAt = flags.indexOf('--screenshots');
const shots = shotsAt >= 0 ? flags[shotsAt + 1] : null;

const screens = [
  { label: 'a phone, 390 x 844', name: '390x844', width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { label: 'a phone on its side, 844 x 390', name: '844x390', width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true },
  { label: 'a laptop, 1366 x 768', name: '1366x768', width: 1366, height: 768, deviceScaleFactor: 1, laptop: true },
  { label: 'a projector, 1920 x 1080', name: '1920x1080', width: 1920, height: 1080, deviceScaleFactor: 1, projector: true },
];

// What the checks measure, in the page.
function measure() {
  const rect = (element) => element.getBoundingClientRect();
  const visible = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden' &&
    !element.closest('[hidden]') && !(element.closest('details:not([open])') && !element.closest('summary'));
  const within = (r) => r.top >= -0.5 && r.left >= -0.5 && r.bottom <= innerHeight + 0.5 && r.right <= innerWidth + 0.5;
  // The smallest lettering shown: every visible element with text of its own.
  let smallest = { size: Infinity, text: '' };
  for (const element of document.querySelectorAll('header *, main *, #message-box *')) {
    const own = [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim() !== '');
    if (!own || !visible(element)) continue;
    const size = parseFloat(getComputedStyle(element).fontSize);
    if (size < smallest.size) smallest = { size, text: element.textContent.trim().slice(0, 40) };
  }
  // The targets a finger meets: a choice's label is the target of its box.
  let target = { width: Infinity, height: Infinity, what: '' };
  const targets = document.querySelectorAll('button, select, summary, a, input:not([type="radio"]):not([type="checkbox"]), label.check, textarea');
  for (const element of targets) {
    if (!visible(element) || element.closest('label.check') && element.tagName === 'INPUT') continue;
    const r = rect(element);
    if (Math.min(r.width, r.height) < Math.min(target.width, target.height)) {
      target = { width: Math.round(r.width), height: Math.round(r.height), what: `${element.tagName.toLowerCase()}#${element.id} ${element.textContent.trim().slice(0, 20)}` };
    }
  }
  // Every canvas shown: its pixels against its size on the screen, and the smallest letters
  // drawn on it since the page opened (recorded by the hook below), in CSS pixels.
  const canvases = [...document.querySelectorAll('canvas')].filter(visible).map((canvas) => {
    const r = rect(canvas);
    const style = getComputedStyle(canvas);
    const cssWidth = r.width - parseFloat(style.borderLeftWidth) - parseFloat(style.borderRightWidth);
    const cssHeight = r.height - parseFloat(style.borderTopWidth) - parseFloat(style.borderBottomWidth);
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let ink = 0;
    // Ink: drawn pixels (a canvas never drawn on is transparent) that are not white.
    for (let k = 0; k < data.length; k += 16) {
      if (data[k + 3] > 0 && (data[k] < 250 || data[k + 1] < 250 || data[k + 2] < 250)) ink += 1;
    }
    return {
      id: canvas.id, cssWidth, cssHeight, width: canvas.width, height: canvas.height,
      ink: ink / (data.length / 16), font: (window.zantrelLetters || {})[canvas.id] || 0,
    };
  });
  const start = rect(document.getElementById('start'));
  const surface = rect(document.getElementById('surface'));
  const bar = rect(document.getElementById('bar'));
  const happened = document.getElementById('what-happened');
  return {
    width: document.documentElement.clientWidth,
    scrollWidth: document.documentElement.scrollWidth,
    ratio: devicePixelRatio,
    smallest, target, canvases,
    start: { top: Math.round(start.top), bottom: Math.round(start.bottom), inView: within(start) },
    surface: { top: Math.round(surface.top), bottom: Math.round(surface.bottom), inView: within(surface) },
    barInView: within(bar),
    happened: happened.hidden ? null : { top: Math.round(rect(happened).top), bottom: Math.round(rect(happened).bottom), inView: within(rect(happened)) },
  };
}

// Records the smallest letters each canvas of the page draws, in CSS pixels: the font's size
// times the drawing's scale (turned or not) over the screen's pixel ratio.
function recordLetters() {
  const fill = CanvasRenderingContext2D.prototype.fillText;
  window.zantrelLetters = {};
  CanvasRenderingContext2D.prototype.fillText = function fillText(...args) {
    const id = this.canvas.id;
    const { a, b } = this.getTransform();
    const size = Number((/([0-9.]+)px/.exec(this.font) || [])[1]) * (Math.hypot(a, b) / devicePixelRatio);
    if (id && size > 0) window.zantrelLetters[id] = Math.min(window.zantrelLetters[id] || Infinity, size);
    return fill.apply(this, args);
  };
}

// The accessible names of the run's controls and choices, as a screen reader reads them.
async function accessibleNames(page) {
  const tree = await page.accessibility.snapshot({ interestingOnly: true });
  const names = [];
  const walk = (node) => {
    if (['button', 'radio', 'checkbox', 'slider'].includes(node.role)) names.push(node.name);
    (node.children || []).forEach(walk);
  };
  walk(tree);
  return names;
}

function checkCanvases(label, m) {
  for (const c of m.canvases) {
    const sharp = Math.abs(c.width - c.cssWidth * m.ratio) <= 1 && Math.abs(c.height - c.cssHeight * m.ratio) <= 1;
    check(`${label}: ${c.id} drawn at the screen's pixels, undistorted`, sharp, JSON.stringify(c), { quiet: true });
    check(`${label}: ${c.id} is not blank`, c.ink > 0.02, JSON.stringify(c), { quiet: true });
  }
}

async function screen(session, screenSize) {
  const { label } = screenSize;
  const page = await session.browser.newPage();
  await page.evaluateOnNewDocument(recordLetters);
  await page.setViewport(screenSize);
  await page.goto(`${session.url}?scenario=C/I_Alt&rounds=50&seed=4&benefit=3`);
  await page.waitForSelector('body[data-loaded="true"]');
  await page.waitForFunction(() => document.body.dataset.preview !== undefined && document.body.dataset.ready === 'true');
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const opened = await page.evaluate(() => scrollY);
  const load = await page.evaluate(measure);
  check(`${label}: the page opens at its top, Start in view (at ${load.start.top} to ${load.start.bottom} px)`,
    opened === 0 && load.start.inView, JSON.stringify(load.start));
  if (screenSize.isMobile) {
    check(`${label}: the surface and the run's controls on the first screen together`, load.surface.inView && load.barInView,
      JSON.stringify(load.surface));
    // The headings of the table of groups each on one line, not a letter a line.
    const heights = await page.$$eval('#counts-table th', (cells) => cells.map((cell) => {
      const range = document.createRange();
      range.selectNodeContents(cell);
      return range.getClientRects().length;
    }));
    check(`${label}: every heading of the table of groups on one line`, heights.every((lines) => lines === 1), heights.join(' '));
  }
  if (screenSize.laptop) {
    const names = await accessibleNames(page);
    const expected = ['Colour-blind-safe colours', 'Copy link', 'Present (full screen)', 'Start', 'Pause', 'Step round',
      'Step iteration', 'End', 'Speed', 'The whole run', 'This iteration', 'Giving', 'Payoffs', 'Standing', 'C_Alt',
      '5% C_Alts', 'C/I_Alt', '5% I_Alt', '50', '100', '300', '500', 'Replay (same seed)', 'New seed'];
    check('the controls\' accessible names are their words, without their keys or padding', expected.every((name) => names.includes(name)),
      `missing ${expected.filter((name) => !names.includes(name)).join(', ')} among ${names.join(' | ')}`);
  }
  checkCanvases(`${label}, at load`, load);
  check(`${label}: no box blank at load`, load.canvases.filter((c) => c.id === 'surface' || c.id === 'run-figure').length === 2 &&
    load.canvases.every((c) => c.ink > 0.02), JSON.stringify(load.canvases));
  if (shots) await page.screenshot({ path: path.join(shots, `web-${screenSize.name}-load.png`) });
  await page.$eval('#speed', (input) => { input.value = input.max; input.dispatchEvent(new Event('input')); });
  await runToEnd(page);
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const m = await page.evaluate(measure);
  check(`${label}: no sideways scrolling`, m.scrollWidth <= m.width && load.scrollWidth <= load.width, `${m.scrollWidth} wide in ${m.width}`);
  checkCanvases(`${label}, after a run`, m);
  const surface = m.canvases.find((c) => c.id === 'surface');
  check(`${label}: the surface at ${surface.width} screen pixels for its 600`, surface.width === surface.height &&
    (!screenSize.laptop || surface.width === 600), JSON.stringify(surface));
  check(`${label}: touch targets of at least 44 x 44 px (smallest ${m.target.width} x ${m.target.height}: ${m.target.what})`,
    m.target.width >= 44 && m.target.height >= 44, JSON.stringify(m.target));
  if (screenSize.laptop || screenSize.projector) {
    check(`${label}: "What happened" in view at the end (at ${m.happened && m.happened.top} to ${m.happened && m.happened.bottom} px)`,
      m.happened !== null && m.happened.inView, JSON.stringify(m.happened));
  }
  if (shots) await page.screenshot({ path: path.join(shots, `web-${screenSize.name}.png`) });
  await page.$$eval('details', (all) => all.forEach((details) => { details.open = true; }));
  if (screenSize.projector) {
    // The surface's smallest letters are 11 px at 600 x 600.
    await page.click('#show-iteration');
    await page.$eval('#many-runs', (input) => { input.value = '2'; });
    await page.click('#many-start');
    await page.waitForFunction(() => document.body.dataset.many === 'done', { timeout: 60000 });
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const open = await page.evaluate(measure);
    const views = [...m.canvases, ...open.canvases].filter((c) => c.id !== 'surface');
    const fonts = [...new Set(views.map((c) => `${c.id} ${c.font.toFixed(1)}`))];
    const letters = (surface.width / 600) * 11;
    check(`${label}: no lettering below 16 px (the page ${open.smallest.size} px "${open.smallest.text}", the views ${fonts.join(', ')}, the surface ${letters.toFixed(1)} px)`,
      open.smallest.size >= 16 && views.every((c) => c.font >= 16) && views.length >= 3 && letters >= 16,
      JSON.stringify(open.smallest));
  }
  const wide = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
  check(`${label}: no sideways scrolling with every section open`, wide[0] <= wide[1], wide.join(' in '));
  await page.close();
}

// Every colour the page's views draw lines, bars and cells with, in both palettes, and the
// measures' own: each at least 3:1 against the views' white.
async function contrasts(session) {
  const page = await openPage(session, '');
  const found = await page.evaluate(() => {
    const { readable, contrast, measureStyles } = zantrelColours;
    const rows = [];
    for (const safe of [false, true]) {
      window.zantrelPalette(safe).slice(1).forEach((color, k) => {
        const drawn = readable(color);
        rows.push({ what: `${safe ? 'colour-blind-safe' : 'window'} group ${k + 1}`, color, drawn, ratio: contrast(drawn, '#ffffff') });
      });
    }
    for (const [name, style] of Object.entries(measureStyles)) rows.push({ what: name, color: style.color, drawn: style.color, ratio: contrast(style.color, '#ffffff') });
    return rows;
  });
  for (const row of found) console.log(`     ${row.what}: ${row.color} drawn as ${row.drawn}, ${row.ratio.toFixed(2)}:1`);
  const low = found.filter((row) => row.ratio < 3);
  check(`every colour of the page's views at least 3:1 against white (lowest ${Math.min(...found.map((r) => r.ratio)).toFixed(2)}:1)`,
    low.length === 0, JSON.stringify(low));
  await page.close();
}

// axe-core's rules over the page in one of its states.
async function axe(page, state) {
  await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  const results = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const found = results.violations.map((v) => `${v.id} (${v.nodes.length}): ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`);
  check(`axe-core ${results.testEngine.version}, ${state}: no violations`, results.violations.length === 0, found.join('; '));
}

async function accessibility(session) {
  const laptop = { width: 1366, height: 768, deviceScaleFactor: 1 };
  const page = await openPage(session, '?scenario=C_Alt&rounds=5&seed=1', { viewport: laptop });
  await page.waitForFunction(() => document.body.dataset.preview !== undefined);
  await axe(page, 'at load');
  await page.click('#step-iteration');
  await page.waitForFunction(() => window.zantrelShownIteration() && window.zantrelShownIteration().played === 1);
  await axe(page, 'paused, with the iteration shown');
  await page.click('#end');
  await runToEnd(page);
  await page.$$eval('details', (all) => all.forEach((details) => { details.open = true; }));
  await axe(page, 'after a run, every section open');
  await page.$eval('#many-runs', (input) => { input.value = '2'; });
  await page.click('#many-start');
  await page.waitForFunction(() => document.body.dataset.many === 'done', { timeout: 60000 });
  await axe(page, 'with the table of many runs');
  await page.select('#many-vary', 'error');
  await page.$eval('#many-values', (input) => { input.value = '0,0.1'; });
  await page.click('#many-start');
  await page.waitForFunction(() => document.body.dataset.many === 'done' && !document.getElementById('many-figure').hidden, { timeout: 60000 });
  await axe(page, 'with a sweep');
  await page.close();
  const broken = await openPage(session, '?benfit=3', { viewport: laptop });
  await axe(broken, 'with a message');
  await broken.close();
}

async function main() {
  const session = await startBrowser(siteDir);
  try {
    for (const screenSize of screens) await screen(session, screenSize);
    await contrasts(session);
    await accessibility(session);
  } finally {
    await session.close();
  }
  finish('layout');
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
