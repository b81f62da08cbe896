// "Many runs": N runs from seed S over one Web Worker per core, added in the order of their
// seeds, so that the table is the one `zantrel-cli batch` prints whatever order the workers
// finish in. Stop ends every worker at once.
'use strict';
// eslint-disable-next-line no-unused-vars
function zantrelMany(zantrel, { setMessage, runPairs }) {
  const $ = (id) => document.getElementById(id);
  let stop = null;

  function clear() {
    $('many-table').textContent = '';
    $('many-progress').value = '';
    const chart = $('many-chart');
    chart.getContext('2d').clearRect(0, 0, chart.width, chart.height);
    chart.hidden = true;
  }

  function manyRuns() {
    setMessage('');
    clear();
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
  $('many-stop').addEventListener('click', () => {
    if (stop) stop();
  });
}
