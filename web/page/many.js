// "Many runs": N runs from seed S over one Web Worker per core, added in the order of their
// seeds, so that the table is the one `zantrel-cli batch` prints whatever order the workers
// finish in; or, with a setting to vary, a small sweep in a worker of its own, with the table,
// CSV and figure of `zantrel-cli sweep`. Stop ends every worker at once.
'use strict';
// eslint-disable-next-line no-unused-vars
function zantrelMany(zantrel, { setMessage, runPairs, colors }) {
  const $ = (id) => document.getElementById(id);
  let stop = null;
  let saved = null; // the last sweep's CSV and its file name

  for (const name of zantrel.studyVariableNames()) $('many-vary').append(new Option(name, name));

  function clear() {
    $('many-table').textContent = '';
    $('many-save-csv').disabled = true;
    $('many-figure').hidden = true;
    $('many-legend').textContent = '';
    saved = null;
    $('many-progress').value = '';
    const chart = $('many-chart');
    chart.getContext('2d').clearRect(0, 0, chart.width, chart.height);
    chart.hidden = true;
  }

  function manyRuns() {
    setMessage('');
    clear();
    if ($('many-vary').value !== '') {
      sweep();
      return;
    }
    const pairs = runPairs();
    const runsText = $('many-runs').value.trim();
    const seedText = $('many-seed').value.trim();
    const problem = zantrel.settingsMessage(pairs) || zantrel.manyRunsMessage(runsText, seedText);
    if (problem) {
      setMessage(problem);
      return;
    }
    const runs = Number(runsText);
    const first = BigInt(seedText);
    const batch = new zantrel.PageBatch(pairs);
    const waiting = new Map();
    let next = 0;
    let added = 0;
    const workers = [];
    const count = Math.max(1, Math.min(navigator.hardwareConcurrency || 2, runs));
    $('many-start').disabled = true;
    $('many-stop').disabled = false;
    document.body.dataset.many = 'running';
    const finish = (failure, stopped = false) => {
      workers.forEach((worker) => worker.terminate());
      stop = null;
      $('many-start').disabled = false;
      $('many-stop').disabled = true;
      if (failure) {
        setMessage(failure);
      } else if (stopped) {
        $('many-progress').value = `stopped after ${added} of ${runs} runs`;
      } else {
        $('many-table').textContent = batch.tableText();
        drawRunsWon(batch.runsWon(), runs);
      }
      batch.delete();
      document.body.dataset.many = stopped ? 'stopped' : 'done';
    };
    stop = () => finish(null, true);
    const hand = (worker) => {
      if (next >= runs) return;
      const job = next++;
      worker.postMessage({ job, pairs, seed: (first + BigInt(job)).toString() });
    };
    for (let k = 0; k < count; ++k) {
      const worker = new Worker('batch_worker.js');
      worker.onmessage = (event) => {
        if (stop === null) return;
        const data = event.data;
        if (data.type === 'failed') {
          finish(data.message);
          return;
        }
        waiting.set(data.job, new Uint8Array(data.bytes));
        while (waiting.has(added)) {
          batch.add(waiting.get(added));
          waiting.delete(added);
          added += 1;
        }
        $('many-progress').value = `${added} of ${runs}`;
        if (added === runs) finish(null); else hand(worker);
      };
      workers.push(worker);
      hand(worker);
    }
  }

  // A sweep of one setting: the page's settings but that one, which takes the values given.
  function sweep() {
    const name = $('many-vary').value;
    const pairs = runPairs().filter(([n]) => n !== name && !(name === 'scenario' && n === 'start'));
    const vary = `${name}=${$('many-values').value.trim()}`;
    const runs = $('many-runs').value.trim();
    const seed = $('many-seed').value.trim();
    const problem = zantrel.sweepMessage(pairs, vary, runs, seed);
    if (problem) {
      setMessage(problem);
      return;
    }
    const worker = new Worker('sweep_worker.js');
    $('many-start').disabled = true;
    $('many-stop').disabled = false;
    document.body.dataset.many = 'running';
    let done = 0;
    const finish = (state) => {
      worker.terminate();
      stop = null;
      $('many-start').disabled = false;
      $('many-stop').disabled = true;
      document.body.dataset.many = state;
    };
    stop = () => {
      finish('stopped');
      $('many-progress').value = `stopped after ${done} runs`;
    };
    worker.onmessage = (event) => {
      if (stop === null) return;
      const data = event.data;
      if (data.type === 'progress') {
        done = data.done;
        $('many-progress').value = `${data.done} of ${data.jobs}`;
      } else if (data.type === 'failed') {
        finish('done');
        setMessage(data.message);
      } else if (data.type === 'done') {
        $('many-table').textContent = data.table;
        const scenario = pairs.find(([n]) => n === 'scenario');
        const file = ['zantrel-sweep', scenario ? scenario[1] : '', `seed${seed}`, `runs${runs}`, vary,
          ...pairs.filter(([n]) => n !== 'scenario').map(([n, v]) => `${n}${v}`)].filter((part) => part !== '');
        saved = { csv: data.csv, name: `${file.join('-').replace(/[^A-Za-z0-9.=+-]+/g, '_').slice(0, 180)}.csv` };
        $('many-save-csv').disabled = false;
        const figure = JSON.parse(data.figure);
        if (figure.kind === 'sweep') drawSweep(figure);
        finish('done');
      }
    };
    worker.postMessage({ pairs, vary, runs, seed });
  }

  function drawSweep(figure) {
    const canvas = $('many-figure');
    canvas.hidden = false;
    zantrelRunFigure.drawSweep(canvas, figure, { colors: colors() });
    const legend = $('many-legend');
    legend.textContent = '';
    for (const group of figure.panels[0].counts) {
      const swatch = document.createElement('span');
      swatch.className = 'swatch';
      swatch.style.background = (colors() || figure.colors)[group.group];
      legend.append(swatch, group.name);
    }
  }

  // Runs won per group, as bars in the groups' colours of the charts, each named below.
  function drawRunsWon(won, runs) {
    const chart = $('many-chart');
    chart.hidden = false;
    const c = chart.getContext('2d');
    const colors = zantrel.groupColors();
    c.fillStyle = '#fff';
    c.fillRect(0, 0, chart.width, chart.height);
    c.font = '13px sans-serif';
    c.fillStyle = '#000';
    c.fillText('Runs won per group (largest count at the end, ties included)', 10, 18);
    const top = 40, bottom = chart.height - 50, width = 60;
    for (let g = 1; g <= 9; ++g) {
      const x = 15 + (g - 1) * (width + 5);
      const height = runs > 0 ? Math.round((bottom - top) * won[g] / runs) : 0;
      c.fillStyle = colors[g];
      c.fillRect(x, bottom - height, width, height);
      c.strokeStyle = '#000';
      c.strokeRect(x + 0.5, top + 0.5, width, bottom - top);
      c.fillStyle = '#000';
      c.fillText(String(won[g]), x + 4, bottom - height - 4 > top + 12 ? bottom - height - 4 : top + 14);
      const [kind, amount] = zantrel.groupName(g).split(' ');
      c.fillText(kind, x + 2, bottom + 16);
      if (amount) c.fillText(amount, x + 2, bottom + 32);
    }
  }

  $('many-form').addEventListener('submit', (event) => {
    event.preventDefault();
    manyRuns();
  });
  $('many-save-csv').addEventListener('click', () => {
    if (!saved) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([saved.csv], { type: 'text/csv' }));
    link.download = saved.name;
    document.body.append(link);
    link.click();
    link.remove();
  });
  $('many-stop').addEventListener('click', () => {
    if (stop) stop();
  });
}
