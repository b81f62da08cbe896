// The page as a lesson uses it, in headless Chromium against the native runner: the starting
// population drawn at load and a pace a class follows (faster to the right, slower where motion
// is to be reduced); an iteration stepped and shown with its gifts and standing, which follow
// the model's rules and the round's measures; a run that a stop rule ended, run on to its limit;
// the stop rules as a plain choice; changes made during a run said to apply at the next Start;
// "Reset all"; links that carry "Many runs"; the colour-blind palette on the surface too;
// messages that name what was given, with every unseen character escaped; and About's things to
// try, each opening as its link says.
//
//   node web/tools/lesson_test.js SITE_DIR ZANTREL_CLI
'use strict';
const { spawnSync } = require('child_process');
const { startBrowser, openPage, runToEnd, waitForMessage, setSpeed } = require('./browser');
const { check, finish } = require('./checks');

const [siteDir, cli] = process.argv.slice(2);
const laptop = { width: 1366, height: 768, deviceScaleFactor: 1 };

function native(args) {
  const result = spawnSync(cli, args, { encoding: 'latin1', maxBuffer: 1 << 30 });
  if (result.status !== 0) throw new Error(`zantrel-cli ${args.join(' ')}: ${result.stderr}`);
  return result;
}

const field = (page, id) => page.$eval(`#${id}`, (element) => element.value);
const text = (page, id) => page.$eval(`#${id}`, (element) => element.textContent);
const waitFor = (page, predicate, arg) => page.waitForFunction(predicate, { timeout: 60000, polling: 20 }, arg);
const savedCsv = (page) => page.evaluate(() => window.zantrelSaved[window.zantrelSaved.length - 1].text());

// The group of each of the 100 map cells on the surface shown at its own size, by a pixel that
// no digit covers, in the palette given (the module's); 0 for a colour of no group.
const mapGroups = (page, colourBlind) => page.evaluate((safe) => {
  const context = document.getElementById('surface').getContext('2d');
  const colors = window.zantrelPalette(safe);
  const groups = [];
  for (let agent = 0; agent < 100; ++agent) {
    const [r, g, b] = context.getImageData(350 + 20 * (agent % 10) + 16, 50 + 20 * Math.floor(agent / 10) + 17, 1, 1).data;
    const hex = `#${[r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
    groups.push(Math.max(0, colors.indexOf(hex, 1)));
  }
  return groups;
}, colourBlind);

// The groups' counts of round 0 from the runner's CSV of the scenario: s1..s45 five at a time.
function startingCounts(scenario) {
  const row = native(['run', '--scenario', scenario, '--rounds', '1', '--seed', '1']).stdout.split('\n')[1].split(',').map(Number);
  return [1, 2, 3, 4, 5, 6, 7, 8, 9].map((g) => row.slice(5 * g - 4, 5 * g + 1).reduce((a, b) => a + b, 0));
}
const tally = (groups) => [1, 2, 3, 4, 5, 6, 7, 8, 9].map((g) => groups.filter((x) => x === g).length);

// At load: the starting population on the surface and round 0 in the whole-run view, at once;
// the pace a class follows, faster to the right; one round a second, a whole round at a time,
// where motion is to be reduced.
async function atLoad(session) {
  for (const scenario of ['C_Alt', '5% I_Alt']) {
    const page = await openPage(session, `?scenario=${encodeURIComponent(scenario)}`, { pace: false, viewport: laptop });
    await waitFor(page, () => document.body.dataset.preview !== undefined);
    const cells = tally(await mapGroups(page, false));
    const expected = startingCounts(scenario);
    const figure = await page.evaluate(() => window.zantrelShownFigure());
    check(`${scenario} at load: the surface shows the starting population, the whole-run view round 0`,
      JSON.stringify(cells) === JSON.stringify(expected) && JSON.stringify(figure.counts.rounds) === '[0]',
      `cells ${cells}, runner ${expected}, rounds ${JSON.stringify(figure.counts.rounds)}`);
    if (scenario === 'C_Alt') {
      // Every setting the module has, with its plain sentence (one entry each in settings.js).
      const unsaid = await page.$$eval('#settings .setting-name', (labels) => labels
        .filter((label) => label.nextElementSibling.nextElementSibling.querySelector('.sentence').textContent.trim() === '')
        .map((label) => label.textContent));
      const rows = await page.$$eval('#settings .setting-name', (labels) => labels.length);
      check(`each of the ${rows} settings with its sentence`, rows >= 14 && unsaid.length === 0, `without one: ${unsaid.join(', ')}`);
      const steps = await page.$eval('#speed', (input) => {
        const words = [];
        for (let v = Number(input.min); v <= Number(input.max); ++v) {
          input.value = String(v);
          input.dispatchEvent(new Event('input'));
          words.push(document.getElementById('speed-text').value);
        }
        return words;
      });
      await setSpeed(page, 2);
      await page.focus('#start');
      await page.keyboard.press('+');
      const faster = await field(page, 'speed-text');
      await page.keyboard.press('-');
      await page.keyboard.press('-');
      const slower = await field(page, 'speed-text');
      check('the speed control: slowest on the left, as fast as it goes on the right; + faster, - slower',
        steps[0] === '1 round a second' && steps[steps.length - 1] === 'as fast as it goes' && steps[2] === '3 rounds a second' &&
        faster === '5 rounds a second' && slower === '2 rounds a second', `${steps.join(' | ')}; + ${faster}, - - ${slower}`);
    }
    await page.close();
  }
  const calm = await session.browser.newPage();
  await calm.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
  await calm.goto(`${session.url}?scenario=C_Alt&rounds=4&seed=2`);
  await calm.waitForSelector('body[data-loaded="true"]');
  const pace = await field(calm, 'speed-text');
  await calm.click('#start');
  const seen = await calm.evaluate(() => new Promise((resolve) => {
    const values = new Set();
    const started = performance.now();
    const look = () => {
      values.add(document.getElementById('iteration').value);
      if (performance.now() - started < 1600) setTimeout(look, 15); else resolve([...values]);
    };
    look();
  }));
  await calm.click('#end');
  check('motion reduced: one round a second by default, the surface changed a whole round at a time',
    pace === '1 round a second' && seen.every((value) => ['', '0', '300'].includes(value)) && seen.includes('300'),
    `${pace}; iterations seen ${seen.join(', ')}`);
  await calm.close();
}

// Iterations stepped: the view beside the surface shows the last one, its gifts by the model's
// rules (eight at most, to agents that passed the giver's test in the iteration before), and,
// at the round's end, the standing the round's measures count.
async function iterationShown(session) {
  const page = await openPage(session, '?scenario=C/I_Alt&rounds=5&seed=6', { viewport: laptop });
  await page.waitForSelector('body[data-ready="true"]');
  await page.focus('#start');
  for (let k = 0; k < 3; ++k) await page.keyboard.press('i');
  await waitFor(page, () => window.zantrelShownIteration() && window.zantrelShownIteration().iteration === 3);
  const it = await page.evaluate(() => window.zantrelShownIteration());
  const side = await page.$eval('#iteration-view', (element) => !element.hidden);
  const faults = [];
  it.to.forEach((receivers, k) => {
    const [group, variant] = [it.group[k], it.variant[k]];
    if (receivers.length > 8 || receivers.includes(k + 1)) faults.push(`agent ${k + 1} gave to ${receivers}`);
    if (group === 1 && receivers.length > 0) faults.push(`NonCoop agent ${k + 1} gave`);
    if (Math.abs(it.gift[k] * receivers.length - it.given[k]) > 1e-9) faults.push(`agent ${k + 1}'s gifts do not add up`);
    const level = variant - 1;
    for (const r of receivers) {
      const passed = group <= 5 ? it.chosenBy.given[r - 1] >= level * 2.5 : it.chosenBy.standing[r - 1] >= level;
      if (group > 1 && !passed) faults.push(`agent ${k + 1} (group ${group}, variant ${variant}) gave to ${r}, who did not pass`);
    }
  });
  const givers = it.to.filter((receivers) => receivers.length > 0).length;
  const words = await text(page, 'iteration-text');
  const inked = await page.$eval('#iteration-canvas', (canvas) => {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let ink = 0;
    for (let k = 0; k < data.length; k += 4) if (data[k] < 250 || data[k + 1] < 250 || data[k + 2] < 250) ink += 1;
    return ink / (data.length / 4);
  });
  check('three iterations stepped with I: the view of iteration 3 beside the surface, its gifts by the model\'s rules',
    side && it.round === 1 && it.played === 1 && givers > 30 && faults.length === 0 && inked > 0.3 &&
    /^Round 1, iteration 3\. Agent \d+/.test(words), `${faults.slice(0, 3).join('; ')}; ${givers} givers, ${inked} inked; ${words.slice(0, 120)}`);
  // A cell clicked chooses its agent: agent 95, row 10, column 5.
  // A click on the cell of agent 95 (row 10, column 5), where the view drew it.
  await page.$eval('#iteration-canvas', (canvas) => {
    const rect = canvas.getBoundingClientRect();
    const cell = Number(canvas.dataset.side) / 10;
    canvas.dispatchEvent(new MouseEvent('click', {
      clientX: rect.left + 1 + Number(canvas.dataset.left) + 4.5 * cell,
      clientY: rect.top + 1 + Number(canvas.dataset.top) + 9.5 * cell,
    }));
  });
  const chosen = await text(page, 'iteration-text');
  check('a cell clicked shows its agent\'s gifts', chosen.includes('Agent 95 (row 10, column 5)'), chosen.slice(0, 120));
  // The rest of round 1: the standing after its last iteration is what the round's measures count.
  await page.click('#step-round');
  await waitFor(page, () => window.zantrelShownIteration().iteration === 300 && window.zantrelShownFigure().counts.rounds.length === 2);
  const [last, figure] = await page.evaluate(() => [window.zantrelShownIteration(), window.zantrelShownFigure()]);
  const standing = figure.measures.find((panel) => panel.lines.some((line) => line.name === 'standing_1'));
  const differing = [1, 2, 3, 4].filter((level) => {
    const line = standing.lines.find((l) => l.name === `standing_${level}`);
    const share = last.standing.filter((s) => s >= level).length / 100;
    return !line || Math.abs(line.y[line.x.indexOf(1)] - share) > 1e-12;
  });
  check('at the round\'s end the view\'s standing is what the round\'s measures count, level by level', differing.length === 0,
    `levels ${differing} differ`);
  await page.close();
}

// A run that a stop rule ended early runs again, with the same seed, to its round limit: the
// runner's run with every stop rule off. The stop rules are a plain choice under Settings.
async function runOnAndStopChoice(session) {
  const page = await openPage(session, '?scenario=C/I_Alt&rounds=50&seed=3', { viewport: laptop });
  await runToEnd(page);
  const offered = await page.$eval('#run-on', (button) => (button.hidden ? '' : button.textContent));
  await page.click('#run-on');
  await waitFor(page, () => document.getElementById('memo').value.includes('Normal End of Job'));
  await page.click('#save-csv');
  const csv = await savedCsv(page);
  const expected = native(['run', '--scenario', 'C/I_Alt', '--rounds', '50', '--seed', '3', '--set', 'stop=none', '--agents', '--payoffs']);
  const state = await page.evaluate(() => ({
    search: location.search, allRounds: document.getElementById('setting-stop-all-rounds').checked,
    stopped: document.getElementById('what-stopped').textContent,
  }));
  check('a run that a stop rule ended runs again to round 50 with "Run all rounds": the runner\'s stop=none run',
    offered === 'Run it again to round 50 (same seed)' && csv === expected.stdout && state.allRounds &&
    state.search.includes('stop=none') && state.stopped.startsWith('The run stopped at round 50'),
  `${offered}; ${csv.length} of ${expected.stdout.length} bytes; ${JSON.stringify(state)}`);
  await page.$eval('#settings-section', (details) => { details.open = true; });
  const choices = [];
  for (const [id, rule] of [['setting-stop-when-steady', null], ['setting-stop-own', 'none'], ['setting-stop-rule-steady', 'steady']]) {
    await page.click(`#${id}`);
    choices.push([rule, await page.evaluate(() => new URLSearchParams(location.search).get('stop'))]);
  }
  check('the stop rules as a choice: nothing changes (the default, none in the link), rules of one\'s own (none ticked: none, steady ticked: steady)',
    choices.every(([rule, shown]) => shown === rule), JSON.stringify(choices));
  await page.close();
}

// Settings changed while a run goes on are said to apply at the next Start; "Reset all" puts
// back everything a link set.
async function changesAndReset(session) {
  const page = await openPage(session, '?scenario=C_Alt&rounds=100&seed=7', { pace: false, viewport: laptop });
  await page.click('#start');
  await page.$eval('#settings-section', (details) => { details.open = true; });
  await page.$eval('#setting-benefit-slider', (slider) => { slider.value = '3.5'; slider.dispatchEvent(new Event('input')); });
  const during = await page.evaluate(() => [document.getElementById('changed-settings').textContent,
    document.getElementById('settings-note').hidden ? '' : document.getElementById('settings-note').textContent]);
  await page.click('#end');
  check('a setting changed during a run: the run keeps its own, the change applies at the next Start',
    during[0].startsWith('This run: the scenario\'s settings (scenario=C_Alt, rounds=100). At the next Start:') &&
    during[0].includes('benefit=3.5') && during[1].includes('apply at the next Start'), JSON.stringify(during));
  await page.close();
  const linked = await openPage(session, '?scenario=C_Alt&rounds=100&seed=7&benefit=3&runs=5&vary=error&over=0,0.1', { viewport: laptop });
  await linked.click('#reset-all');
  const reset = await linked.evaluate(() => ({
    search: location.search,
    scenario: document.querySelector('input[name="scenario"]:checked').value,
    rounds: document.querySelector('input[name="rounds"]:checked').value,
    seed: document.getElementById('seed').value,
    benefit: document.getElementById('setting-benefit').value,
    many: ['many-runs', 'many-seed', 'many-vary', 'many-values'].map((id) => document.getElementById(id).value),
  }));
  check('"Reset all" puts back every choice, setting and "Many runs" field a link had set',
    reset.search === '?scenario=C%2FI_Alt&rounds=50' && reset.scenario === 'C/I_Alt' && reset.rounds === '50' &&
    reset.seed === '' && reset.benefit === '2' && JSON.stringify(reset.many) === '["20","1","",""]', JSON.stringify(reset));
  await linked.close();
}

// "Many runs" in the address: its fields fill a link, a link fills its fields, and the results'
// link is the address they were made from.
async function manyInTheAddress(session) {
  const page = await openPage(session, '?scenario=C/I_Alt&rounds=5', { viewport: laptop });
  for (const [id, value] of [['many-runs', '2'], ['many-seed', '3'], ['many-values', '0,0.1']]) {
    await page.$eval(`#${id}`, (input, v) => { input.value = v; input.dispatchEvent(new Event('input')); }, value);
  }
  await page.select('#many-vary', 'error');
  const search = await page.evaluate(() => location.search);
  await page.click('#many-start');
  await waitFor(page, () => document.body.dataset.many === 'done');
  await page.click('#many-copy-link');
  const link = await field(page, 'many-link');
  await page.close();
  const again = await openPage(session, search, { viewport: laptop });
  const fields = await again.evaluate(() => ['many-runs', 'many-seed', 'many-vary', 'many-values'].map((id) => document.getElementById(id).value));
  check('"Many runs" set up in the address, the address fills its fields, its results link to it',
    search === '?scenario=C%2FI_Alt&rounds=5&runs=2&first-seed=3&vary=error&over=0%2C0.1' &&
    JSON.stringify(fields) === '["2","3","error","0,0.1"]' && link.endsWith(search), `${search}; ${fields}; ${link}`);
  await again.close();
}

// The colour-blind-safe palette is one choice for every view: the surface's map too.
async function paletteEverywhere(session) {
  const page = await openPage(session, '?scenario=C/I_Alt', { viewport: laptop });
  await waitFor(page, () => document.body.dataset.preview !== undefined);
  const before = await page.evaluate(() => document.body.dataset.preview);
  await page.click('#palette');
  await waitFor(page, (b) => document.body.dataset.preview !== b, before);
  const cells = tally(await mapGroups(page, true));
  const swatches = await page.evaluate(() => [...document.querySelectorAll('#counts-table .swatch')].map((s) => getComputedStyle(s).backgroundColor));
  const safe = await page.evaluate(() => window.zantrelPalette(true).slice(1).map((hex) => {
    const [r, g, b] = [1, 3, 5].map((k) => parseInt(hex.slice(k, k + 2), 16));
    return `rgb(${r}, ${g}, ${b})`;
  }));
  check('the colour-blind-safe colours on the surface\'s map and beside the groups\' names',
    JSON.stringify(cells) === JSON.stringify(startingCounts('C/I_Alt')) && JSON.stringify(swatches) === JSON.stringify(safe),
    `cells ${cells}; swatches ${swatches}`);
  await page.close();
}

// Messages name what was given, list a few names, say the page's bounds and escape every
// character that is not seen.
async function messages(session) {
  const unseen = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/u;
  const many = Array.from({ length: 500 }, (_, k) => `n${k}=1`).join('&');
  const cases = [
    // label, address, what the message says, what it must not
    ['a start and a scenario', '?start=C_Alt&scenario=C_Alt', 'scenario=C_Alt', 'scenario=0'],
    ['parameters without a name', '?&&&=&=', 'has 2 parameters without a name ("=", "=")', 'parameter  is'],
    ['a right-to-left override in a value', '?seed=1&benefit=3%E2%80%AE1', 'benefit=3\\u202E1', '\u202e'],
    ['a right-to-left override in a name', '?seed=1&bene%E2%80%AEfit=3', '"bene\\u202Efit"', '\u202e'],
    ['500 unknown names', `?${many}`, '"n0", "n1", "n2", "n3", "n4" and 495 more', 'n5'],
    ['rounds beyond the page', '?rounds=2147483647&stop=none&iterations=1', 'the page runs at most 100000 rounds', 'zantrel-cli batch'],
  ];
  for (const [label, query, says, not] of cases) {
    const page = await openPage(session, query);
    const message = await waitForMessage(page);
    const offers = await page.$$eval('#message-actions button', (buttons) => buttons.map((b) => b.textContent).join(' | '));
    check(`${label}: the message says what was given`, message.includes(says) && !message.includes(not) &&
      !unseen.test(message + offers) && message.length < 500, `${JSON.stringify(message)}; ${offers}`);
    await page.close();
  }
  const page = await openPage(session, '?scenario=C_Alt&rounds=3');
  await page.$eval('#many-runs', (input) => { input.value = '3000000'; });
  await page.click('#many-start');
  const refused = await waitForMessage(page);
  check('"Many runs" of 3,000,000 runs: refused, saying why and what fits', refused.startsWith('runs: the page makes at most 100000 runs') &&
    refused.includes('here 3000000 runs') && (await page.evaluate(() => document.body.dataset.many)) === undefined, refused);
  await page.close();
}

// Each of About's "Things to try" opens with what its link names: the scenario, the rounds, each
// setting in its field and "Many runs" set up, and runs to its end without a message.
async function thingsToTry(session) {
  const first = await openPage(session, '', { viewport: laptop });
  const links = await first.$$eval('.tries a', (anchors) => anchors.map((a) => [a.textContent.replace(/\s+/g, ' '), a.getAttribute('href')]));
  await first.close();
  check('About offers things to try', links.length > 0, JSON.stringify(links));
  for (const [name, href] of links) {
    const page = await openPage(session, href, { viewport: laptop });
    const wanted = [...new URLSearchParams(href.slice(1))];
    const shown = await page.evaluate((pairs) => pairs.map(([key]) => {
      const many = { runs: 'many-runs', vary: 'many-vary', over: 'many-values' }[key];
      if (key === 'scenario' || key === 'rounds') return document.querySelector(`input[name="${key}"]:checked`)?.value;
      const element = document.getElementById(many || `setting-${key}`);
      return element ? element.value : null;
    }), wanted);
    const unshown = wanted.filter(([, value], k) => shown[k] !== value);
    await runToEnd(page);
    const ended = await page.evaluate(() => [document.getElementById('message').textContent,
      document.getElementById('memo').value.includes('Normal End of Job')]);
    check(`"${name}": the link's choices in their fields, and a run to its end`, unshown.length === 0 && ended[0] === '' && ended[1],
      `not shown: ${JSON.stringify(unshown)} (shown ${JSON.stringify(shown)}); ${JSON.stringify(ended)}`);
    await page.close();
  }
}

async function main() {
  const session = await startBrowser(siteDir);
  try {
    await atLoad(session);
    await iterationShown(session);
    await runOnAndStopChoice(session);
    await changesAndReset(session);
    await manyInTheAddress(session);
    await paletteEverywhere(session);
    await messages(session);
    await thingsToTry(session);
  } finally {
    await session.close();
  }
  finish('lesson');
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
