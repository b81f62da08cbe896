// The page's speed in headless Chromium against the native runner: a run of every scenario
// (50 rounds, the CSV with agents and payoffs recorded, nothing drawn) by the WebAssembly module
// on the page and by `zantrel-cli run`, the best of REPEATS each; the time until the page is
// ready to run from a local server; the size of the .wasm; and a run as a user sees it: from
// pressing Start to "Normal End of Job" with the charts drawn live, against the native runner's
// whole process for the same run.
//
//   NODE_PATH=.../node_modules node bench/web_bench.js SITE_DIR ZANTREL_CLI [REPEATS]
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { startBrowser, openPage } = require('../web/tools/browser');

const [siteDir, cli, repeatsText = '5'] = process.argv.slice(2);
const repeats = Number(repeatsText);
const scenarios = ['C_Alt', '5% C_Alts', 'C/I_Alt', '5% I_Alt'];
const seed = '1';

// Seconds from pressing Start to "Normal End of Job" on the page, with the charts drawn live.
async function liveRunSeconds(session, query) {
  const page = await openPage(session, query);
  await page.waitForSelector('body[data-ready="true"]');
  const seconds = await page.evaluate(() => new Promise((resolve) => {
    const memo = document.getElementById('memo');
    const observer = new MutationObserver(() => {
      if (document.body.dataset.state === 'idle' && memo.value.includes('Normal End of Job')) {
        observer.disconnect();
        resolve((performance.now() - started) / 1000);
      }
    });
    observer.observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
    const started = performance.now();
    document.getElementById('start').click();
  }));
  await page.close();
  return seconds;
}

function nativeSeconds(scenario) {
  let best = Infinity;
  for (let k = 0; k < repeats; ++k) {
    const started = process.hrtime.bigint();
    const result = spawnSync(cli, ['run', '--scenario', scenario, '--rounds', '50', '--seed', seed,
      '--agents', '--payoffs', '--output', '/dev/null']);
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    if (result.status !== 0) throw new Error(`zantrel-cli failed: ${result.stderr}`);
    best = Math.min(best, seconds);
  }
  return best;
}

async function main() {
  const wasm = fs.statSync(path.join(siteDir, 'zantrel.wasm')).size;
  const script = fs.statSync(path.join(siteDir, 'zantrel.js')).size;
  console.log(`zantrel.wasm: ${wasm} bytes; zantrel.js: ${script} bytes`);
  // Cold: the first load in a fresh browser profile (no HTTP cache, no compiled code cached);
  // warm: the load after it in the same browser.
  const cold = [];
  const warm = [];
  for (let k = 0; k < repeats; ++k) {
    const fresh = await startBrowser(siteDir);
    try {
      for (const times of [cold, warm]) {
        const page = await openPage(fresh, '');
        times.push(Number(await page.evaluate(() => document.body.dataset.readyMilliseconds)));
        await page.close();
      }
    } finally {
      await fresh.close();
    }
  }
  const range = (times) => `best ${Math.min(...times)} ms, worst ${Math.max(...times)} ms`;
  console.log(`page ready to run: cold ${range(cold)}; warm ${range(warm)}; of ${repeats} browsers`);
  const session = await startBrowser(siteDir);
  try {
    const page = await openPage(session, '');
    console.log('scenario     native s   browser s   ratio');
    for (const scenario of scenarios) {
      const browserSeconds = await page.evaluate(async (scenarioName, seedText, count) => {
        const zantrel = await createZantrel();
        const pairs = [['scenario', scenarioName], ['rounds', '50']];
        let best = Infinity;
        for (let k = 0; k < count; ++k) {
          const started = performance.now();
          const chunks = [];
          zantrel.run(pairs, seedText, (view) => chunks.push(view.slice()) > 0);
          best = Math.min(best, (performance.now() - started) / 1000);
        }
        return best;
      }, scenario, seed, repeats);
      const native = nativeSeconds(scenario);
      console.log(`${scenario.padEnd(12)} ${native.toFixed(3).padStart(8)} ${browserSeconds.toFixed(3).padStart(11)} ${(browserSeconds / native).toFixed(2).padStart(7)}`);
    }
    // What the page adds to the model, in a Web Worker as the page runs it (best of REPEATS):
    // the run kept in steps with the surface drawn and the measures of the whole-run view
    // recorded, and then with a frame and the whole-run view taken every 300 iterations.
    const costs = await page.evaluate((count) => new Promise((resolve) => {
      const base = location.href.replace(/[^/]*$/, '');
      const source = `importScripts('${base}text.js', '${base}zantrel.js');
        createZantrel({ locateFile: (file) => '${base}' + file }).then((z) => {
          const pairs = [['scenario', 'C_Alt'], ['rounds', '50']];
          const best = (work) => { let b = Infinity; for (let k = 0; k < ${count}; ++k) { const t = performance.now(); work(); b = Math.min(b, performance.now() - t); } return b / 1000; };
          const keep = () => true;
          const run = best(() => z.run(pairs, '1', keep));
          const paced = best(() => { const s = new z.PageSession(pairs, '1', keep, 1, false); while (!s.ended()) s.advance(30, false); s.closeCsv(); s.delete(); });
          const drawn = best(() => { const s = new z.PageSession(pairs, '1', keep, 1, false); while (!s.ended()) { s.advance(300, false); s.frame(); JSON.parse(s.figure()); } s.closeCsv(); s.delete(); });
          postMessage({ run, paced, drawn });
        });`;
      const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
      worker.onmessage = (event) => { worker.terminate(); resolve(event.data); };
    }), repeats);
    console.log(`C_Alt, 50 rounds in a Web Worker: the run alone ${costs.run.toFixed(3)} s; kept in steps, drawn, with ` +
      `the whole-run view's measures ${costs.paced.toFixed(3)} s (+${((costs.paced / costs.run - 1) * 100).toFixed(1)} %); ` +
      `with a frame and the whole-run view every 300 iterations ${costs.drawn.toFixed(3)} s ` +
      `(+${((costs.drawn / costs.run - 1) * 100).toFixed(1)} %)`);
    await page.close();
    const live = [];
    for (let k = 0; k < repeats; ++k) {
      live.push(await liveRunSeconds(session, `?scenario=C_Alt&rounds=50&seed=${seed}`));
    }
    const native = nativeSeconds('C_Alt');
    const best = Math.min(...live);
    console.log(`C_Alt, 50 rounds, Start to "Normal End of Job" with live charts: best ${best.toFixed(3)} s, ` +
      `worst ${Math.max(...live).toFixed(3)} s; native run --agents --payoffs ${native.toFixed(3)} s; ` +
      `ratio ${(best / native).toFixed(2)}`);
  } finally {
    await session.close();
  }
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
