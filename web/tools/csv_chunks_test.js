// The run's CSV leaves the WebAssembly module in chunks: kept whole they are the runner's bytes;
// one chunk the page cannot keep ends the run with an error instead of a cut file.
//
//   node --no-experimental-fetch web/tools/csv_chunks_test.js SITE_DIR ZANTREL_CLI
'use strict';
const path = require('path');
const { spawnSync } = require('child_process');

const [siteDir, cli] = process.argv.slice(2);
const { check, finish } = require('./checks');

async function main() {
  const zantrel = await require(path.resolve(siteDir, 'zantrel.js'))();
  // Two rounds are a few kilobytes, handed over at the end; 2,000 rounds of one iteration are
  // about 1.3 MB, handed over as the run goes.
  const runs = [
    { label: 'a short run', pairs: [['rounds', '2']], seed: '7', args: ['--rounds', '2'] },
    {
      label: 'a long run',
      pairs: [['rounds', '2000'], ['stop', 'none'], ['iterations', '1']],
      seed: '1',
      args: ['--rounds', '2000', '--set', 'stop=none', '--set', 'iterations=1'],
    },
  ];
  for (const run of runs) {
    const native = spawnSync(cli, ['run', '--seed', run.seed, '--agents', '--payoffs', ...run.args],
      { encoding: 'latin1', maxBuffer: 1 << 30 });
    if (native.status !== 0) throw new Error(`zantrel-cli failed: ${native.stderr}`);
    const chunks = [];
    const whole = zantrel.run(run.pairs, run.seed, (view) => chunks.push(Buffer.from(view)) > 0);
    const csv = Buffer.concat(chunks).toString('latin1');
    check(`${run.label}: ${chunks.length} chunks, the runner's bytes`, !whole.error && csv === native.stdout &&
      whole.csvBytes === csv.length, `${csv.length} bytes (${whole.csvBytes} said), the runner ${native.stdout.length}`);
    // Each chunk in turn refused: the run ends with an error and no summary.
    for (let refused = 0; refused < chunks.length; ++refused) {
      let calls = 0;
      const result = zantrel.run(run.pairs, run.seed, () => calls++ !== refused);
      check(`${run.label}: chunk ${refused + 1} refused gives an error and no summary`,
        /could not be kept whole/.test(result.error || '') && result.summary === undefined &&
        calls === refused + 1, JSON.stringify({ ...result, calls }));
    }
  }
  finish();
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
