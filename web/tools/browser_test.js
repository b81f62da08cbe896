// The page in headless Chromium against the native runner: a run from an address with a seed
// gives the CSV of `zantrel-cli run --agents --payoffs` byte for byte, its counters and, text
// aside, the pixels of `run --png`, on the surface shown at its own size and in the picture saved
// from a larger one; a CSV that cannot be kept whole is an error; End stops a run at once, and
// after a pause leaves what happened and the rounds complete to save; a bad seed or setting gets
// the runner's message and no run; "Many runs" over several workers prints `zantrel-cli batch`'s
// table and saves its CSV.
//
//   node web/tools/browser_test.js SITE_DIR ZANTREL_CLI [--no-pictures]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { startBrowser, openPage, runToEnd, waitForMessage } = require('./browser');

const [siteDir, cli, ...flags] = process.argv.slice(2);
const pictures = !flags.includes('--no-pictures');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zantrel-web-'));
const { check, finish } = require('./checks');

function native(args) {
  const result = spawnSync(cli, args, { encoding: 'latin1', maxBuffer: 1 << 30 });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

// The run's CLI arguments from the address's parameters.
function cliArguments(query) {
  const args = [];
  for (const [name, value] of new URLSearchParams(query)) {
    if (name === 'scenario' || name === 'rounds' || name === 'seed') args.push(`--${name}`, value);
    else args.push('--set', `${name}=${value}`);
  }
  return args;
}

const field = (page, id) => page.$eval(`#${id}`, (element) => element.value);
const laptop = { width: 1366, height: 768, deviceScaleFactor: 1 };
const projector = { width: 1920, height: 1080, deviceScaleFactor: 1 };
const savedText = (page, index) => page.evaluate((k) => window.zantrelSaved[k].text(), index);

// The surface's pixels that hold no text: the evolution chart's plot area and, for each map
// cell, a pixel its label never covers. Returns the number that differ from the PNG's, of the
// surface shown (`shown`) or of a PNG (a data URL) the page saved.
async function comparePixels(page, pngPath, saved = null) {
  const dataUrl = `data:image/png;base64,${fs.readFileSync(pngPath).toString('base64')}`;
  return page.evaluate(async (url, savedUrl) => {
    const pixelsOf = async (source) => {
      const image = new Image();
      image.src = source;
      await image.decode();
      const context = new OffscreenCanvas(600, 600).getContext('2d');
      context.drawImage(image, 0, 0);
      return context.getImageData(0, 0, 600, 600).data;
    };
    const expected = await pixelsOf(url);
    const surface = document.getElementById('surface');
    if (!savedUrl && surface.width !== 600) return { compared: 0, differing: -1 };
    const shown = savedUrl ? await pixelsOf(savedUrl) : surface.getContext('2d').getImageData(0, 0, 600, 600).data;
    const differs = (x, y) => {
      const k = 4 * (y * 600 + x);
      return expected[k] !== shown[k] || expected[k + 1] !== shown[k + 1] || expected[k + 2] !== shown[k + 2];
    };
    let compared = 0;
    let differing = 0;
    for (let y = 350; y < 550; ++y) {
      for (let x = 100; x < 500; ++x) {
        compared += 1;
        if (differs(x, y)) differing += 1;
      }
    }
    for (let row = 0; row < 10; ++row) {
      for (let column = 0; column < 10; ++column) {
        compared += 1;
        if (differs(350 + 20 * column + 16, 50 + 20 * row + 17)) differing += 1;
      }
    }
    return { compared, differing };
  }, dataUrl, saved);
}

// The last file a "Save ..." button left, as a data URL.
const savedDataUrl = (page) => page.evaluate(async () => {
  const blob = window.zantrelSaved[window.zantrelSaved.length - 1];
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.readAsDataURL(blob);
  });
});

// A run from an address: the runner's CSV, counters and pictures. On a laptop's screen the
// surface is shown at its own size, and its pixels are run --png's; on a projector's it is drawn
// larger, and the picture saved is still run --png's.
async function runFromAddress(session, query, label, viewport) {
  const page = await openPage(session, query, { viewport });
  const params = new URLSearchParams(query);
  const scenario = await page.$eval('input[name="scenario"]:checked', (input) => input.value);
  const expectedScenario = params.get('scenario');
  if (expectedScenario !== null && !/^[0-9]$/.test(expectedScenario)) {
    check(`${label}: the address chooses the scenario`, scenario === expectedScenario, scenario);
  }
  check(`${label}: the address fills in the seed`, (await field(page, 'seed')) === params.get('seed'));
  await runToEnd(page);
  const memo = await field(page, 'memo');
  check(`${label}: Normal End of Job`, memo.includes('Normal End of Job'), memo);
  check(`${label}: the memo shows the seed`, memo.startsWith(`seed: ${params.get('seed')}\n`), memo);
  await page.click('#save-csv');
  const csv = await savedText(page, 0);
  const args = ['run', ...cliArguments(query), '--agents', '--payoffs'];
  const expected = native(args);
  check(`${label}: "Save run as CSV" gives the runner's bytes`, csv === expected.stdout,
    `${csv.length} bytes, the runner ${expected.stdout.length}`);
  const roundsRun = /rounds run: (\d+)/.exec(expected.stderr)[1];
  const iterations = params.get('iterations') || '300';
  check(`${label}: the counters at the end`, (await field(page, 'round')) === roundsRun &&
    (await field(page, 'iteration')) === iterations,
  `round ${await field(page, 'round')} (${roundsRun}), iteration ${await field(page, 'iteration')} (${iterations})`);
  if (pictures) {
    const png = path.join(scratch, `${label.replace(/\W+/g, '-')}.png`);
    const drawn = native([...args, '--output', path.join(scratch, 'run.csv'), '--png', png]);
    if (drawn.status !== 0) throw new Error(`run --png failed: ${drawn.stderr}`);
    const width = await page.$eval('#surface', (canvas) => canvas.width);
    if (width === 600) {
      const { compared, differing } = await comparePixels(page, png);
      check(`${label}: the surface shown at its own size has run --png's pixels (${compared} compared)`, differing === 0,
        `${differing} differ`);
    }
    await page.click('#save-picture');
    await page.waitForFunction(() => window.zantrelSaved.length === 2);
    const saved = await page.evaluate(() => window.zantrelSaved[1].type);
    const picture = await comparePixels(page, png, await savedDataUrl(page));
    check(`${label}: "Save picture" saves run --png's pixels as a PNG (${picture.compared} compared, the surface ${width} pixels wide)`,
      saved === 'image/png' && picture.differing === 0, `${saved}, ${picture.differing} differ`);
  }
  await page.close();
}

// End stops a run at once, whether it goes on or is paused; "What happened" then says where it
// stands, and the run's CSV, picture and figure can be saved: the CSV holds the rounds completed,
// as the runner's run of that many rounds.
async function endStops(session) {
  const page = await openPage(session, '?scenario=C_Alt&rounds=500&seed=3');
  await page.click('#start');
  await page.waitForFunction(() => Number(document.getElementById('round').value) >= 2, { polling: 20 });
  await page.click('#end');
  const state = await page.evaluate(() => document.body.dataset.state);
  // The worker stops where it stands when it reads End, and shows that place.
  await page.waitForFunction(() => document.getElementById('memo').value.includes('Ended'), { polling: 20 });
  const round = await field(page, 'round');
  await new Promise((resolve) => setTimeout(resolve, 800));
  const later = await field(page, 'round');
  const memo = await field(page, 'memo');
  const where = await page.$eval('#what-stopped', (element) => element.textContent);
  check('End stops the run at once, where "What happened" says', state === 'idle' && later === round &&
    !memo.includes('Normal End of Job') && where.startsWith(`You ended the run at round ${round}, `),
  `state ${state}, round ${round} then ${later}, memo ${JSON.stringify(memo)}, ${where}`);
  // Paused after three rounds, then ended.
  await page.$eval('#seed', (input) => { input.value = '9'; input.dispatchEvent(new Event('input')); });
  for (let k = 0; k < 3; ++k) await page.click('#step-round');
  await page.waitForFunction(() => document.getElementById('round').value === '3' &&
    document.getElementById('what-stopped').textContent.startsWith('Paused after 3'), { polling: 20 });
  await page.click('#end');
  await page.waitForFunction(() => !document.getElementById('save-csv').disabled, { timeout: 20000, polling: 20 });
  const said = await page.$eval('#what-stopped', (element) => element.textContent);
  const saves = await page.$$eval('#save-csv, #save-picture, #save-figure', (buttons) => buttons.map((b) => b.disabled));
  await page.click('#save-csv');
  const csv = await page.evaluate(() => window.zantrelSaved[window.zantrelSaved.length - 1].text());
  // The runner's whole run up to its row of round 3: the header and rounds 0 to 3.
  const whole = native(['run', '--scenario', 'C_Alt', '--rounds', '500', '--seed', '9', '--agents', '--payoffs']).stdout;
  const expected = whole.split('\n').slice(0, 5).join('\n') + '\n';
  check('Pause, then End: "What happened" says the run was ended, every Save button works, the CSV is the runner\'s run to round 3',
    said.startsWith('You ended the run at round 3, iteration 300: 3 rounds complete') && saves.every((disabled) => !disabled) &&
    csv === expected, `${JSON.stringify(said)}, disabled ${saves}, ${csv.length} bytes of ${expected.length}`);
  // A new run starts after End.
  await page.$eval('#seed', (input) => { input.value = '4'; });
  await page.$eval('input[name="rounds"][value="50"]', (input) => { input.checked = true; });
  await runToEnd(page);
  check('a run after End ends normally', (await field(page, 'memo')).includes('Normal End of Job'));
  await page.close();
}

// A CSV the browser cannot keep whole (memory for a chunk refused, a Blob it could not store)
// is an error on the page: no "Normal End of Job", nothing to save.
async function csvNotKept(session) {
  const cases = [
    ['a chunk that cannot be copied', () => {
      Uint8Array.prototype.slice = () => { throw new RangeError('Array buffer allocation failed'); };
    }],
    ['a Blob that the browser could not store', () => {
      Blob.prototype.arrayBuffer = () => Promise.reject(new DOMException('not readable', 'NotReadableError'));
    }],
  ];
  for (const [label, breakIt] of cases) {
    // 50 agents: the charts are not drawn, so only the CSV copies chunks.
    const page = await openPage(session, '?rounds=20&seed=5&agents=50&start=1:50');
    await page.waitForSelector('body[data-ready="true"]');
    const worker = page.workers().find((w) => w.url().endsWith('run_worker.js'));
    await worker.evaluate(breakIt);
    await runToEnd(page);
    const message = await page.$eval('#message', (element) => element.textContent);
    const memo = await field(page, 'memo');
    const saveDisabled = await page.$eval('#save-csv', (element) => element.disabled);
    check(`${label}: the page says the CSV is not whole`, /could not be kept whole/.test(message) &&
      !memo.includes('Normal End of Job') && saveDisabled,
    `message ${JSON.stringify(message)}, memo ${JSON.stringify(memo)}, save ${saveDisabled ? 'off' : 'on'}`);
    await page.close();
  }
}

async function refused(session, query, typedSeed, expectedMessage, label) {
  const page = await openPage(session, query);
  if (typedSeed !== null) await page.$eval('#seed', (input, seed) => { input.value = seed; }, typedSeed);
  await page.click('#start');
  const message = await waitForMessage(page);
  const state = await page.evaluate(() => document.body.dataset.state);
  const memo = await field(page, 'memo');
  check(`${label}: the runner's message and no run`, message === expectedMessage && state === 'idle' && memo === '',
    `message ${JSON.stringify(message)}, expected ${JSON.stringify(expectedMessage)}, state ${state}, memo ${JSON.stringify(memo)}`);
  await page.close();
}

// The runner's message for bad input, without its program name.
function runnerMessage(args) {
  const result = native(['run', ...args]);
  if (result.status === 0) throw new Error(`zantrel-cli run ${args.join(' ')} succeeded`);
  return result.stderr.trim().replace(/^zantrel-cli: /, '').replace(/--seed/g, 'seed');
}

// "Many runs" over the page's workers, one per core: batch's table and the bytes of its CSV.
async function manyRuns(session) {
  const page = await openPage(session, '?scenario=C/I_Alt&rounds=20&benefit=3&runs=6&first-seed=5');
  await page.click('#many-start');
  await page.waitForFunction(() => document.body.dataset.many === 'done', { timeout: 120000 });
  const table = await page.$eval('#many-table', (element) => element.textContent);
  await page.click('#many-save-csv');
  const csv = await page.evaluate(() => window.zantrelSaved[window.zantrelSaved.length - 1].text());
  const workers = await page.evaluate(() => Math.min(navigator.hardwareConcurrency || 2, 16, 6));
  const file = path.join(scratch, 'batch.csv');
  const expected = native(['batch', '--runs', '6', '--seed', '5', '--rounds', '20', '--scenario', 'C/I_Alt',
    '--set', 'benefit=3', '--output', file]);
  check(`"Many runs" from a link, in ${workers} workers, prints batch's table and saves its CSV`, table === expected.stdout &&
    table.includes('final count') && csv === fs.readFileSync(file, 'latin1'),
  `page:\n${table}\nbatch:\n${expected.stdout}`);
  await page.close();
}

// Each setting's field shows the range that the runner's refusal of it gives.
async function settingRangesShown(session) {
  const page = await openPage(session, '');
  for (const [name, value] of [['benefit', '200'], ['iterations', '0'], ['update', 'random'], ['start', '2:5,1:5']]) {
    const refusal = runnerMessage(['--seed', '1', '--set', `${name}=${value}`]);
    const range = refusal.slice(refusal.indexOf(': ') + 2);
    const shown = await page.$eval(`#setting-${name}-default`, (element) => element.textContent);
    check(`the ${name} field shows the runner's range`, shown.startsWith('default ') && shown.endsWith(`; ${range}`),
      `shown ${JSON.stringify(shown)}, refusal ${JSON.stringify(refusal)}`);
  }
  await page.close();
}

// "Many runs" refuses what batch refuses, with its message, and starts nothing.
async function manyRunsRefused(session, runs, seed, label) {
  const page = await openPage(session, '');
  await page.$eval('#many-runs', (input, value) => { input.value = value; }, runs);
  await page.$eval('#many-seed', (input, value) => { input.value = value; }, seed);
  await page.click('#many-start');
  const message = await waitForMessage(page);
  const result = native(['batch', '--runs', runs, '--seed', seed, '--output', path.join(scratch, 'refused.csv')]);
  const expected = result.stderr.trim().replace(/^zantrel-cli: /, '').replace(/--(seed|runs)/g, '$1');
  const state = await page.evaluate(() => document.body.dataset.many);
  check(`"Many runs" with ${label}: batch's message and no runs`,
    result.status !== 0 && message === expected && state === undefined,
    `message ${JSON.stringify(message)}, batch ${JSON.stringify(result.stderr)}, state ${state}`);
  await page.close();
}

// The page's About names the version that zantrel-cli of the same build names, and the licence
// and the citation it links to are served.
async function aboutShown(session) {
  const page = await openPage(session, '');
  const shown = await page.$eval('#version', (element) => element.textContent);
  const expected = native(['--version']).stdout.trim().replace(/^zantrel-cli /, '');
  check(`the About names the runner's version ${expected}`, shown === expected, shown);
  const served = await page.evaluate(async () => Promise.all(
    [...document.querySelectorAll('#colophon a')].map(async (link) => {
      const response = await fetch(link.href);
      return `${link.getAttribute('href')} ${response.status} ${(await response.text()).length > 500}`;
    })));
  check('the About\'s licence and citation are served', served.join(', ') === 'LICENSE.txt 200 true, CITATION.cff 200 true',
    served.join(', '));
  await page.close();
}

async function main() {
  const session = await startBrowser(siteDir);
  try {
    await aboutShown(session);
    await runFromAddress(session, '?scenario=C_Alt&rounds=20&seed=42', 'C_Alt, seed 42', laptop);
    await runFromAddress(session, '?scenario=2&rounds=30&seed=18446744073709551615&benefit=3.7&discount=0.8',
      'C/I_Alt by index, seed 2^64-1, benefit and discount, on a projector', projector);
    await endStops(session);
    await csvNotKept(session);
    await refused(session, '?seed=12x', null, runnerMessage(['--seed', '12x']), 'a bad seed in the address');
    await refused(session, '', '-1', runnerMessage(['--seed', '-1']), 'a bad typed seed');
    await refused(session, '?seed=1&benefit=200', null, runnerMessage(['--seed', '1', '--set', 'benefit=200']),
      'a bad setting in the address');
    await refused(session, '?scenario=C_Al&seed=1', null, runnerMessage(['--seed', '1', '--scenario', 'C_Al']),
      'a bad scenario in the address');
    await refused(session, '?seed=1&benfit=3', null,
      'unknown address parameter "benfit": use scenario, rounds, seed, one of agents, iterations, discount, benefit, selection, mutation, stop, start, error, update, beta, sampling, observation, assessment_error or, for "Many runs", runs, first-seed, vary, over',
      'an unknown address parameter');
    await settingRangesShown(session);
    await manyRunsRefused(session, '0', '1', 'no runs');
    await manyRunsRefused(session, '5', '18446744073709551614', 'seeds past the largest');
    await manyRuns(session);
  } finally {
    await session.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  finish('browser');
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
