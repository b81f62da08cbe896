// Fuzzes the page's address: the query strings saved in CORPUS_DIR, mutated, go through the
// page's reader (page/address.js) and then the module's checks of what it read, as Start takes
// them. The reader must never throw and must give only known names; the module must answer every
// setting, seed and set-up of "Many runs" with a message or accept it, never throw; an accepted
// set must give the settings' texts; an address that the page writes must read back to the same
// values.
//
//   node --no-experimental-fetch web/tools/address_fuzz.js SITE_DIR CORPUS_DIR
//        [--inputs N] [--seconds S] [--seed K]
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const { option: fuzzOption, generator } = require('./fuzz_inputs');

const args = process.argv.slice(2);
const [siteDir, corpusDir] = args;
const option = (name, fallback) => fuzzOption(args, name, fallback);
const inputLimit = option('--inputs', 3000);
const secondsLimit = option('--seconds', 3);
const { random, pick } = generator(option('--seed', 1));

const address = vm.runInNewContext(`${fs.readFileSync(path.join(siteDir, 'address.js'), 'utf8')}\nzantrelAddress`,
  { URLSearchParams });
const names = ['scenario', 'rounds', 'seed', ...address.settingNames, ...address.manyNames];
const pieces = ['&', '=', '?', '%', '%00', '%25', '%2B', '+', '%zz', '%E0%A4%A', '%F0%9F%98%80', '\u00e9', '\0', '\x1b',
  '\n', ' ', '#', ';', ',', ':', '-', '.', 'e', '1e400', '18446744073709551616', '0', '9', 'none', 'C_Alt', '5% I_Alt',
  ...names.map((name) => `&${name}=`)];

function mutate(text) {
  let out = text;
  const steps = 1 + Math.floor(random() * 5);
  for (let k = 0; k < steps; ++k) {
    const at = Math.floor(random() * (out.length + 1));
    const choice = random();
    if (choice < 0.45) out = out.slice(0, at) + pick(pieces) + out.slice(at);
    else if (choice < 0.6) out = out.slice(0, at) + String.fromCodePoint(Math.floor(random() * 0x250)) + out.slice(at + 1);
    else if (choice < 0.8) out = out.slice(0, at) + out.slice(at + 1 + Math.floor(random() * 6));
    else if (choice < 0.9) out = out.slice(0, at) + pick(pieces).repeat(1 + Math.floor(random() * 2000)) + out.slice(at);
    else out += `&${pick(names)}=${out.slice(at, at + 12)}`;
  }
  return out;
}

// The inputs as the page builds them: the scenario and rounds it read, then its settings.
function pairsOf(read) {
  const pairs = [];
  if (read.scenario !== null) pairs.push(['scenario', read.scenario]);
  if (read.rounds !== null) pairs.push(['rounds', read.rounds]);
  return pairs.concat(read.settings);
}

function problemsOf(zantrel, search) {
  const problems = [];
  let read;
  try {
    read = address.read(search);
  } catch (error) {
    return [`the reader threw ${error}`];
  }
  for (const name of ['scenario', 'rounds', 'seed']) {
    if (read[name] !== null && typeof read[name] !== 'string') problems.push(`${name} is ${typeof read[name]}`);
  }
  if (read.settings.some(([name, value]) => !address.settingNames.includes(name) || typeof value !== 'string')) {
    problems.push('a setting of no known name');
  }
  if (read.unknown.some((name) => names.includes(name))) problems.push('a known name taken as unknown');
  if (Object.keys(read.many).some((name) => !address.manyNames.includes(name))) problems.push('a "Many runs" name of no known name');
  const pairs = pairsOf(read);
  try {
    const message = zantrel.settingsMessage(pairs);
    if (typeof message !== 'string') problems.push('the settings got no message');
    if (message === '') {
      const texts = zantrel.settingTexts(pairs);
      if (typeof texts.agents !== 'string') problems.push('accepted settings without their texts');
      // What Start writes for them reads back as the same values.
      const settings = read.settings;
      const written = address.write(read.scenario, read.rounds ?? '50', read.seed, settings);
      const again = address.read(written);
      if (again.scenario !== read.scenario || again.seed !== (read.seed || null) ||
          JSON.stringify(again.settings) !== JSON.stringify(uniqueLast(settings))) {
        problems.push(`written as ${JSON.stringify(written)} it reads back otherwise`);
      }
    }
    if (read.seed !== null && typeof zantrel.seedMessage(read.seed) !== 'string') problems.push('the seed got no message');
    if (message === '' && Object.keys(read.many).length > 0) {
      const { vary, over, runs, 'first-seed': first } = read.many;
      const asked = vary ? `${vary}=${over ?? ''}` : '';
      if (typeof zantrel.studyMessage(pairs, asked, runs ?? '20', first ?? '1') !== 'string') problems.push('"Many runs" got no message');
    }
  } catch (error) {
    problems.push(`the module threw ${error && error.message ? error.message : error}`);
  }
  return problems;
}

// A name written twice keeps one place and its last value, as URLSearchParams.set does.
function uniqueLast(settings) {
  const last = new Map();
  for (const [name, value] of settings) last.set(name, value);
  const seen = new Set();
  const out = [];
  for (const [name] of settings) {
    if (seen.has(name)) continue;
    seen.add(name);
    out.push([name, last.get(name)]);
  }
  return out;
}

async function main() {
  const zantrel = await require(path.resolve(siteDir, 'zantrel.js'))();
  const seeds = fs.readdirSync(corpusDir).sort().map((name) => fs.readFileSync(path.join(corpusDir, name), 'utf8'));
  const deadline = Date.now() + secondsLimit * 1000;
  let tried = 0;
  let failed = 0;
  const attempt = (search) => {
    const problems = problemsOf(zantrel, search);
    tried += 1;
    if (problems.length > 0) {
      failed += 1;
      if (failed <= 5) console.log(`FAIL ${JSON.stringify(search.slice(0, 300))}: ${problems.join('; ')}`);
    }
  };
  seeds.forEach(attempt);
  while (tried < inputLimit && Date.now() < deadline) attempt(mutate(pick(seeds)));
  console.log(`${failed === 0 ? 'ok  ' : 'FAIL'} ${tried} addresses (seed ${option('--seed', 1)}), ${failed} with a fault`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
