// The table of runs that every build must give alike (scripts/portable-runs.txt), run by the
// WebAssembly module under Node and by the native runner, compared byte for byte: the CSV of
// `zantrel-cli run --agents --payoffs` and the lines it writes on stderr, all but the version
// line, which names the program.
//
//   node --no-experimental-fetch web/tools/compare_runs.js SITE_DIR ZANTREL_CLI RUNS_FILE
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');

const [siteDir, cli, runsFile] = process.argv.slice(2);
if (!runsFile) {
  console.error('usage: compare_runs.js SITE_DIR ZANTREL_CLI RUNS_FILE');
  process.exit(2);
}

// scenario | seed | rounds | --set NAME=VALUE ...
function readRuns(text) {
  const runs = [];
  for (const line of text.split('\n')) {
    const fields = line.split('|').map((field) => field.trim());
    if (fields.length < 3 || fields[0] === '' || fields[0].startsWith('#')) continue;
    const [scenario, seed, rounds, extra = ''] = fields;
    const words = extra.split(/\s+/).filter((word) => word !== '');
    const settings = [];
    for (let k = 0; k < words.length; k += 2) {
      if (words[k] !== '--set' || k + 1 >= words.length) throw new Error(`cannot read "${line}"`);
      const equals = words[k + 1].indexOf('=');
      settings.push([words[k + 1].slice(0, equals), words[k + 1].slice(equals + 1)]);
    }
    runs.push({ scenario, seed, rounds, settings, label: `${scenario}, seed ${seed}, ${rounds} rounds${extra ? ', ' + extra : ''}` });
  }
  return runs;
}

// A run with its CSV as one text, from the chunks the module hands out.
function runCsv(zantrel, pairs, seed) {
  const chunks = [];
  const result = zantrel.run(pairs, seed, (view) => chunks.push(Buffer.from(view)) > 0);
  if (result.error) throw new Error(result.error);
  const csv = Buffer.concat(chunks).toString('latin1');
  if (csv.length !== result.csvBytes) throw new Error(`${csv.length} of ${result.csvBytes} bytes`);
  return { csv, summary: result.summary };
}

async function main() {
  const createZantrel = require(path.resolve(siteDir, 'zantrel.js'));
  const zantrel = await createZantrel();
  const runs = readRuns(fs.readFileSync(runsFile, 'utf8'));
  let differing = 0;
  for (const run of runs) {
    const pairs = [];
    if (run.scenario !== '-') pairs.push(['scenario', run.scenario]);
    pairs.push(['rounds', run.rounds], ...run.settings);
    const args = ['run', '--seed', run.seed, '--rounds', run.rounds, '--agents', '--payoffs'];
    if (run.scenario !== '-') args.push('--scenario', run.scenario);
    for (const [name, value] of run.settings) args.push('--set', `${name}=${value}`);
    const native = spawnSync(cli, args, { encoding: 'latin1', maxBuffer: 1 << 30 });
    if (native.status !== 0) throw new Error(`${run.label}: zantrel-cli failed: ${native.stderr}`);
    const message = zantrel.settingsMessage(pairs) || zantrel.seedMessage(run.seed);
    if (message) throw new Error(`${run.label}: the page refuses it: ${message}`);
    const web = runCsv(zantrel, pairs, run.seed);
    const nativeErr = native.stderr.split('\n').filter((line) => !line.startsWith('version: ')).join('\n');
    const webErr = `seed: ${run.seed}\n${web.summary}`;
    const same = web.csv === native.stdout && webErr === nativeErr;
    if (!same) differing += 1;
    console.log(`${run.label}: ${native.stdout.split('\n').length - 1} rows; ${same ? 'same' : 'DIFFERS'}`);
    if (!same && web.csv !== native.stdout) console.log('  the CSVs differ');
    if (!same && webErr !== nativeErr) console.log(`  stderr differs:\n--- native\n${nativeErr}--- web\n${webErr}`);
  }
  console.log(`${runs.length - differing} of ${runs.length} runs byte for byte the same as the native runner`);
  process.exit(differing === 0 && runs.length > 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error.message || error);
  process.exit(1);
});
