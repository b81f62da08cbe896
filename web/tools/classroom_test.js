// The page as a classroom uses it, in headless Chromium against the native runner: runs paused,
// stepped and slowed give the runner's CSV; the whole-run view holds the run's counts round for
// round; "What happened" names the stop rule the runner prints; the defaults shown for each
// scenario are the runner's; broken links say what they cannot use, offer to drop it, and then
// run; a link without a seed draws a new one at each Start, Replay repeats; "Many runs" stops at
// once and a refused one clears the table before it.
//
//   node web/tools/classroom_test.js SITE_DIR ZANTREL_CLI
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { startBrowser, openPage, runToEnd, setSpeed } = require('./browser');

const [siteDir, cli] = process.argv.slice(2);
const { check, finish } = require('./checks');

function native(args) {
  const result = spawnSync(cli, args, { encoding: 'latin1', maxBuffer: 1 << 30 });
  if (result.status !== 0) throw new Error(`zantrel-cli ${args.join(' ')}: ${result.stderr}`);
  return result;
}

// The runner's run for an address: its CSV and the lines of its summary by name.
function nativeRun(query) {
  const args = ['run', '--agents', '--payoffs'];
  for (const [name, value] of new URLSearchParams(query)) {
    if (name === 'scenario' || name === 'rounds' || name === 'seed') args.push(`--${name}`, value);
    else args.push('--set', `${name}=${value}`);
  }
  const result = native(args);
  const lines = Object.fromEntries(result.stderr.trim().split('\n').map((line) => {
    const colon = line.indexOf(': ');
    return [line.slice(0, colon), line.slice(colon + 2)];
  }));
  return { csv: result.stdout, lines };
}

// Group counts per round from a run's CSV: s1..s45 summed five at a time.
function groupCounts(csv) {
  return csv.trim().split('\n').slice(1).map((row) => {
    const fields = row.split(',').map(Number);
    const counts = [];
    for (let g = 1; g <= 9; ++g) counts.push(fields.slice(5 * g - 4, 5 * g + 1).reduce((a, b) => a + b, 0));
    return counts;
  });
}

const field = (page, id) => page.$eval(`#${id}`, (element) => element.value);
const text = (page, id) => page.$eval(`#${id}`, (element) => element.textContent);
const waitFor = (page, predicate, arg) => page.waitForFunction(predicate, { timeout: 60000, polling: 20 }, arg);
const counters = async (page) => `${await field(page, 'round')}:${await field(page, 'iteration')}`;
const savedCsv = (page) => page.evaluate(async () => {
  const blob = window.zantrelSaved[window.zantrelSaved.length - 1];
  return new TextDecoder('latin1').decode(await blob.arrayBuffer());
});

// After a run: its CSV, its whole-run view and its "What happened" against the runner's.
async function checkEnded(page, query, label) {
  const expected = nativeRun(query);
  await page.evaluate(() => {
    const click = HTMLAnchorElement.prototype.click;
    window.zantrelNames = [];
    HTMLAnchorElement.prototype.click = function named() {
      window.zantrelNames.push(this.download);
      return click.call(this);
    };
  });
  await page.click('#save-csv');
  const csv = await savedCsv(page);
  check(`${label}: the CSV is the runner's`, csv === expected.csv, `${csv.length} bytes, the runner ${expected.csv.length}`);
  await page.click('#save-figure');
  await page.waitForFunction(() => window.zantrelNames.length === 2);
  const [csvName, figureName] = await page.evaluate(() => window.zantrelNames);
  const figureType = await page.evaluate(() => window.zantrelSaved[window.zantrelSaved.length - 1].type);
  const params = new URLSearchParams(query);
  check(`${label}: the saved files are named by scenario, seed and settings`, csvName.endsWith('.csv') &&
    figureName.endsWith('.figure.png') && figureType === 'image/png' &&
    [...params].every(([name, value]) => csvName.includes(name === 'seed' ? `seed${value}` : value.replace(/\//g, '_'))),
  `${csvName}, ${figureName} (${figureType})`);
  const rows = groupCounts(expected.csv);
  const figure = await page.evaluate(() => window.zantrelShownFigure());
  const shown = new Map(figure.counts.groups.map((group) => [group.group, group.values]));
  let differing = figure.counts.rounds.length === rows.length ? 0 : 1;
  for (let g = 1; g <= 9; ++g) {
    const values = shown.get(g) || rows.map(() => 0);
    rows.forEach((row, round) => { if (values[round] !== row[g - 1]) differing += 1; });
  }
  check(`${label}: the whole-run view holds the run's counts for all ${rows.length - 1} rounds`, differing === 0,
    `${differing} differ; rounds ${figure.counts.rounds.length} against ${rows.length}`);
  const stopped = await text(page, 'what-stopped');
  const counts = await text(page, 'what-counts');
  const rule = expected.lines['stopped by'];
  check(`${label}: "What happened" names the runner's stop rule (${rule}) in words`,
    stopped.startsWith(`The run stopped at round ${expected.lines['rounds run']} because `) &&
    stopped.includes(`(stop rule: ${rule}).`) && !stopped.includes('because  ') &&
    counts === `Final: ${expected.lines['final group counts']}.`, `${stopped} / ${counts}`);
}

// Paused, stepped and slowed runs, each checked against the runner's run of the same address.
async function pacedRuns(session) {
  const cases = [
    ['a run stepped by iterations and rounds, then resumed by its key', '?scenario=C/I_Alt&rounds=6&seed=11', async (page) => {
      for (let k = 0; k < 3; ++k) await page.click('#step-iteration');
      await waitFor(page, () => document.getElementById('iteration').value === '3');
      const afterIterations = await counters(page);
      await page.click('#step-round');
      await waitFor(page, () => document.getElementById('iteration').value === '300');
      const afterRound = await counters(page);
      await page.click('#step-round');
      await waitFor(page, () => document.getElementById('round').value === '2');
      const afterTwo = await counters(page);
      const paused = await text(page, 'what-stopped');
      check('three iteration steps, then two round steps', afterIterations === '1:3' && afterRound === '1:300' &&
        afterTwo === '2:300' && paused.startsWith('Paused after 2 rounds'), `${afterIterations}, ${afterRound}, ${afterTwo}; ${paused}`);
      await page.focus('#start');
      await page.keyboard.press('p');
    }],
    ['a run slowed to 10 rounds a second and paused on the way', '?scenario=C_Alt&rounds=5&seed=12', async (page) => {
      await setSpeed(page, 4);
      check('speed step 4 is 10 rounds a second', (await field(page, 'speed-text')) === '10 rounds a second');
      await page.click('#start');
      await waitFor(page, () => Number(document.getElementById('round').value) >= 2);
      await page.click('#pause');
      await waitFor(page, () => document.body.dataset.state === 'paused' && !document.getElementById('what-happened').hidden);
      const at = await counters(page);
      await new Promise((resolve) => setTimeout(resolve, 400));
      const later = await counters(page);
      check('a paused run stays where it is', at === later, `${at} then ${later}`);
      await page.click('#pause');
    }],
    ['a long run that a stop rule ends early, as fast as it goes', '?scenario=C/I_Alt&rounds=500&seed=3', async (page) => {
      await page.click('#start');
    }],
  ];
  for (const [label, query, drive] of cases) {
    const page = await openPage(session, query);
    await page.waitForSelector('body[data-ready="true"]');
    await drive(page);
    await waitFor(page, () => document.getElementById('memo').value.includes('Normal End of Job'));
    await checkEnded(page, query, label);
    await page.close();
  }
}

// The default each control shows for each scenario is the runner's: the runner given all of
// them lists no setting as changed.
async function defaultsPerScenario(session) {
  const page = await openPage(session, '');
  await page.click('#settings-section summary');
  for (const scenario of ['C_Alt', '5% C_Alts', 'C/I_Alt', '5% I_Alt']) {
    await page.click(`input[name="scenario"][value="${scenario}"]`);
    const shown = await page.$$eval('#settings .range', (notes) => notes.map((note) => [note.id, note.textContent]));
    const args = ['run', '--scenario', scenario, '--rounds', '1', '--seed', '1', '--output', '/dev/null'];
    let shownDefaults = 0;
    for (const [id, note] of shown) {
      const name = id.replace(/^setting-/, '').replace(/-default$/, '');
      const value = /^default (.*?); /.exec(note);
      if (name === 'start' || !value) continue;
      args.push('--set', `${name}=${value[1]}`);
      shownDefaults += 1;
    }
    const changed = native(args).stderr.split('\n').find((line) => line.startsWith('settings: '));
    check(`${scenario}: the ${shownDefaults} defaults shown are the runner's`, shownDefaults >= 9 && changed === undefined,
      changed || `${shownDefaults} shown`);
    const mutation = await page.$eval('#setting-mutation', (input) => input.value);
    check(`${scenario}: the mutation control stands at the scenario's own default`,
      mutation === (scenario.startsWith('5%') ? '0' : '0.015'), mutation);
  }
  // A slider moved changes the setting, the list above the charts and the address; Reset undoes all.
  await page.$eval('#setting-benefit-slider', (slider) => { slider.value = '3.5'; slider.dispatchEvent(new Event('input')); });
  const moved = await page.evaluate(() => [document.getElementById('setting-benefit').value,
    document.getElementById('changed-settings').textContent, location.search]);
  await page.click('#settings-reset');
  const reset = await page.evaluate(() => [document.getElementById('setting-benefit').value,
    document.getElementById('changed-settings').hidden, location.search]);
  check('a slider sets its number box, the list of changes and the address; Reset undoes them', moved[0] === '3.5' &&
    moved[1] === 'Changed settings: benefit=3.5' && moved[2].includes('benefit=3.5') && reset[0] === '2' && reset[1] &&
    !reset[2].includes('benefit'), JSON.stringify({ moved, reset }));
  await page.close();
}

// A link the page cannot use says so at the top, in view, naming what the link gave; Start
// runs nothing until the page drops it, and then the run goes.
async function brokenLinks(session) {
  const cases = [
    // label, address, what the message names, the parameter, how many of it are left
    ['an unknown parameter', '?scenario=C_Alt&rounds=3&seed=1&benfit=3', 'benfit', 'benfit', 0],
    ['an empty seed', '?scenario=C_Alt&rounds=3&seed=', 'seed', 'seed', 0],
    ['a repeated seed', '?scenario=C_Alt&rounds=3&seed=1&seed=2', 'seed=1 and seed=2', 'seed', 1],
    ['1,000 benefits', `?scenario=C_Alt&rounds=3${'&benefit=3'.repeat(1000)}`, 'given 1000 times', 'benefit', 1],
    ['agents without a population', '?scenario=C_Alt&rounds=3&agents=400', 'agents=400', 'agents', 0],
  ];
  for (const [label, query, named, dropped, left] of cases) {
    const page = await openPage(session, query);
    await page.setViewport({ width: 1280, height: 720 });
    const box = await page.$eval('#message-box', (element) => {
      const rect = element.getBoundingClientRect();
      return { hidden: element.hidden, top: rect.top, bottom: rect.bottom, height: innerHeight };
    });
    const message = await text(page, 'message');
    check(`${label}: the message is at the top, in view, and names it`, !box.hidden && box.top >= 0 &&
      box.bottom <= box.height && message.includes(named) && message.length < 400 &&
      !/start=[^I]/.test(message), `${JSON.stringify(box)} ${JSON.stringify(message)}`);
    await page.click('#start');
    const refusedState = await page.evaluate(() => document.body.dataset.state);
    await page.click('#message-actions button');
    const after = await page.evaluate(() => ({ hidden: document.getElementById('message-box').hidden, search: location.search }));
    await runToEnd(page);
    const memo = await field(page, 'memo');
    check(`${label}: Start runs nothing, the offer drops it, then the run goes`, refusedState === 'idle' && after.hidden &&
      new URLSearchParams(after.search).getAll(dropped).length === left && memo.includes('Normal End of Job'), `${refusedState} ${JSON.stringify(after)} ${JSON.stringify(memo)}`);
    await page.close();
  }
}

// A start that names a scenario is the scenario's choice on screen, and the run is the runner's
// for the same address; a scenario picked after a population of its own replaces it.
async function startAndScenario(session) {
  const page = await openPage(session, '?scenario=C_Alt&rounds=3&seed=5&start=5%25%20I_Alt');
  const message = await text(page, 'message');
  const offers = await page.$$eval('#message-actions button', (buttons) => buttons.map((b) => b.textContent));
  await page.click('#message-actions button:nth-child(1)');
  const shown = await page.evaluate(() => ({
    scenario: document.querySelector('input[name="scenario"]:checked')?.value,
    start: document.getElementById('setting-start').value,
  }));
  await runToEnd(page);
  await page.click('#save-csv');
  const csv = await savedCsv(page);
  check('scenario=C_Alt with start=5% I_Alt: refused as the runner refuses it; dropping the scenario chooses 5% I_Alt and runs the runner\'s run',
    message.includes('given twice') && offers.includes('Drop scenario=C_Alt') && shown.scenario === '5% I_Alt' &&
    shown.start === '' && csv === nativeRun('?rounds=3&seed=5&start=5%25%20I_Alt').csv, JSON.stringify({ message, offers, shown }));
  await page.close();
  const own = await openPage(session, '?rounds=3&seed=5&start=1:60,21:40');
  const before = await own.evaluate(() => document.querySelector('input[name="scenario"]:checked')?.value ?? null);
  check('a link with settings opens the settings and lists them above the charts',
    await own.evaluate(() => document.getElementById('settings-section').open &&
      document.getElementById('changed-settings').textContent === 'Changed settings: start=1:60,21:40'));
  await own.click('input[name="scenario"][value="C_Alt"]');
  const after = await own.evaluate(() => ({ start: document.getElementById('setting-start').value, search: location.search }));
  check('a population of its own leaves no scenario chosen; a scenario picked replaces it',
    before === null && after.start === '' && !after.search.includes('start') && after.search.includes('scenario=C_Alt'),
    JSON.stringify({ before, after }));
  await own.close();
}

// Without a seed in the link every Start draws a new one, as the window does; a typed seed is
// kept; Replay repeats the run before with its seed, byte for byte.
async function seeds(session) {
  const page = await openPage(session, '?scenario=C_Alt&rounds=2');
  await page.waitForSelector('body[data-ready="true"]');
  const seedOf = async () => /^seed: (\d+)/.exec(await field(page, 'memo'))[1];
  await runToEnd(page);
  const first = await seedOf();
  await runToEnd(page);
  const second = await seedOf();
  await page.click('#save-csv');
  const secondCsv = await savedCsv(page);
  await page.click('#replay');
  await waitFor(page, () => document.getElementById('memo').value.includes('Normal End of Job'));
  const replayed = await seedOf();
  await page.click('#save-csv');
  const replayedCsv = await savedCsv(page);
  check('a link without a seed draws one at each Start, Replay repeats the run', first !== second &&
    replayed === second && replayedCsv === secondCsv &&
    !(await page.evaluate(() => location.search)).includes('seed'),
  `${first}, ${second}, replayed ${replayed}`);
  await page.$eval('#seed', (input) => { input.value = '77'; input.dispatchEvent(new Event('input')); });
  await runToEnd(page);
  const typed = await seedOf();
  await runToEnd(page);
  check('a typed seed is kept from one Start to the next', typed === '77' && (await seedOf()) === '77', typed);
  await page.close();
}

// "Many runs" stops at once; a refused one leaves no table of the runs before.
async function manyRunsStop(session) {
  const page = await openPage(session, '?scenario=C/I_Alt&rounds=5');
  await page.$eval('#many-runs', (input) => { input.value = '3'; });
  await page.click('#many-start');
  await waitFor(page, () => document.body.dataset.many === 'done');
  const table = await text(page, 'many-table');
  await page.$eval('#many-runs', (input) => { input.value = '0'; });
  await page.click('#many-start');
  const refused = { table: await text(page, 'many-table'), message: await text(page, 'message') };
  check('a refused "Many runs" clears the table before it', table.includes('final count') && refused.table === '' &&
    refused.message !== '', JSON.stringify(refused));
  await page.$eval('#many-runs', (input) => { input.value = '2000'; });
  await page.$eval('input[name="rounds"][value="500"]', (input) => { input.checked = true; });
  await page.click('#many-start');
  await waitFor(page, () => /^[1-9]/.test(document.getElementById('many-progress').value));
  await page.click('#many-stop');
  const stopped = await page.evaluate(() => ({ state: document.body.dataset.many, progress: document.getElementById('many-progress').value }));
  await new Promise((resolve) => setTimeout(resolve, 500));
  const later = await field(page, 'many-progress');
  check('"Many runs" stops at once', stopped.state === 'stopped' && stopped.progress.startsWith('stopped after') &&
    later === stopped.progress && (await text(page, 'many-table')) === '' &&
    !(await page.$eval('#many-start', (button) => button.disabled)), `${JSON.stringify(stopped)}, then ${later}`);
  await page.close();
}

// A small sweep on the page: the table `sweep` prints and, saved, the bytes of its CSV; its
// figure drawn; a sweep that `sweep` refuses gets its message.
async function smallSweep(session) {
  const page = await openPage(session, '?scenario=C/I_Alt&rounds=8&benefit=3');
  const fill = async (values) => {
    for (const [id, value] of Object.entries(values)) {
      await page.$eval(`#${id}`, (element, v) => { element.value = v; }, value);
    }
  };
  await fill({ 'many-runs': '3', 'many-seed': '5', 'many-vary': 'error', 'many-values': '0,0.05,0.1' });
  await page.click('#many-start');
  await waitFor(page, () => document.body.dataset.many === 'done');
  const table = await text(page, 'many-table');
  await page.click('#many-save-csv');
  const csv = await savedCsv(page);
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'zantrel-sweep-')), 'sweep.csv');
  const expected = native(['sweep', '--scenario', 'C/I_Alt', '--rounds', '8', '--set', 'benefit=3', '--runs', '3',
    '--seed', '5', '--vary', 'error=0,0.05,0.1', '--output', file]);
  const bytes = fs.readFileSync(file, 'latin1');
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
  const figure = await page.$eval('#many-figure', (canvas) => !canvas.hidden);
  check('a small sweep: sweep\'s table, its CSV byte for byte, and its figure', table === expected.stdout &&
    csv === bytes && figure, `table ${table === expected.stdout}, csv ${csv.length} of ${bytes.length} bytes, figure ${figure}`);
  await fill({ 'many-runs': '500', 'many-values': '0,0.1' });
  await page.$eval('input[name="rounds"][value="500"]', (input) => { input.checked = true; });
  await page.click('#many-start');
  await waitFor(page, () => /^[1-9]/.test(document.getElementById('many-progress').value));
  await page.click('#many-stop');
  const stopped = await page.evaluate(() => [document.body.dataset.many, document.getElementById('many-progress').value]);
  await new Promise((resolve) => setTimeout(resolve, 400));
  check('a long sweep stops at once', stopped[0] === 'stopped' && stopped[1].startsWith('stopped after') &&
    (await field(page, 'many-progress')) === stopped[1], JSON.stringify(stopped));
  await fill({ 'many-values': '0,0.0' });
  await page.click('#many-start');
  const message = await text(page, 'message');
  const refused = spawnSync(cli, ['sweep', '--runs', '3', '--vary', 'error=0,0.0', '--output', file], { encoding: 'latin1' });
  check('a sweep that sweep refuses: its message, no table', refused.status !== 0 &&
    refused.stderr.includes(message) && message !== '' && (await text(page, 'many-table')) === '', `${message} / ${refused.stderr}`);
  await page.close();
}

async function main() {
  const session = await startBrowser(siteDir);
  try {
    await pacedRuns(session);
    await defaultsPerScenario(session);
    await brokenLinks(session);
    await seeds(session);
    await startAndScenario(session);
    await manyRunsStop(session);
    await smallSweep(session);
  } finally {
    await session.close();
  }
  finish('classroom');
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
