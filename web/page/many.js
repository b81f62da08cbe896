// "Many runs": N runs from seed S, or with a setting to vary N runs at each of its values, over
// one Web Worker per core. The workers make the runs; the study here takes them in its own
// order, whatever order they come in, so that its table, its CSV and its figure are those of
// `zantrel-cli batch` and `sweep`, byte for byte. Stop ends every worker at once.
'use strict';
// eslint-disable-next-line no-unused-vars
function zantrelMany(zantrel, { setMessage, runPairs, colors, setupChanged, fileName }) {
  const $ = (id) => document.getElementById(id);
  const defaults = { runs: '20', 'first-seed': '1', vary: '', over: '' };
  const fields = { runs: 'many-runs', 'first-seed': 'many-seed', vary: 'many-vary', over: 'many-values' };
  let stop = null;
  let saved = null; // the last results' CSV, file name and link
  let shownResult = null; // what the charts show, to draw again at another size or in other colours

  for (const name of zantrel.studyVariableNames()) $('many-vary').append(new Option(name, name));

  function clear() {
    $('many-table').textContent = '';
    $('many-results').hidden = true;
    $('many-save-csv').disabled = true;
    $('many-copy-link').disabled = true;
    $('many-figure').hidden = true;
    $('many-chart').hidden = true;
    saved = null;
    shownResult = null;
    $('many-progress').value = '';
  }

  // The set-up as the address carries it: what differs from the page's own.
  function setup() {
    return Object.entries(fields)
      .map(([name, id]) => [name, $(id).value.trim()])
      .filter(([name, value]) => value !== defaults[name] && !(name === 'over' && $('many-vary').value === ''));
  }

  function apply(many) {
    for (const [name, id] of Object.entries(fields)) $(id).value = many[name] ?? defaults[name];
  }

  // What the study is asked: the page's settings but the one varied, which takes the values.
  function request() {
    const name = $('many-vary').value;
    const pairs = runPairs().filter(([n]) => n !== name && !(name === 'scenario' && n === 'start'));
    const vary = name === '' ? '' : `${name}=${$('many-values').value.trim()}`;
    return { pairs, vary, runs: $('many-runs').value.trim(), seed: $('many-seed').value.trim() };
  }

  function show(result) {
    shownResult = result;
    if (result.figure) {
      $('many-figure').hidden = false;
      zantrelRunFigure.drawSweep($('many-figure'), result.figure, { colors: colors() });
    } else {
      $('many-chart').hidden = false;
      zantrelRunFigure.drawRunsWon($('many-chart'), result.won, result.runs,
        [null, ...[1, 2, 3, 4, 5, 6, 7, 8, 9].map((g) => zantrel.groupName(g))], colors());
    }
  }

  function manyRuns() {
    setMessage('');
    clear();
    const asked = request();
    const problem = zantrel.settingsMessage(runPairs()) ||
      zantrel.studyMessage(asked.pairs, asked.vary, asked.runs, asked.seed);
    if (problem) {
      setMessage(problem);
      return;
    }
    const study = new zantrel.PageStudy(asked.pairs, asked.vary, asked.runs, asked.seed);
    const jobs = study.jobs();
    const link = location.href;
    let next = 0;
    let taken = 0;
    const workers = [];
    const count = Math.max(1, Math.min(navigator.hardwareConcurrency || 2, 16, jobs));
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
        $('many-progress').value = `stopped after ${taken} of ${jobs} runs`;
      } else {
        $('many-results').hidden = false;
        $('many-table').textContent = study.table();
        const what = study.sweep() ? 'sweep' : 'runs';
        const named = [`zantrel-${what}`, ...asked.pairs.map(([n, v]) => (n === 'scenario' ? v : `${n}${v}`)),
          `seed${asked.seed}`, `runs${asked.runs}`, asked.vary];
        saved = { csv: study.csv(), name: fileName(named, 'csv'), link };
        $('many-save-csv').disabled = false;
        $('many-copy-link').disabled = false;
        show(study.sweep()
          ? { figure: JSON.parse(study.figure()) }
          : { won: study.runsWon(), runs: jobs });
        $('many-progress').value = `${jobs} of ${jobs}`;
      }
      study.delete();
      document.body.dataset.many = failure ? 'failed' : stopped ? 'stopped' : 'done';
    };
    stop = () => finish(null, true);
    const hand = (worker) => {
      if (next < jobs) worker.postMessage({ position: next++ });
    };
    for (let k = 0; k < count; ++k) {
      const worker = new Worker('study_worker.js');
      worker.onmessage = (event) => {
        if (stop === null) return;
        const data = event.data;
        if (data.type === 'failed') {
          finish(data.message);
          return;
        }
        try {
          taken = study.add(data.position, new Uint8Array(data.bytes));
        } catch (error) {
          finish(String(error && error.message ? error.message : error));
          return;
        }
        $('many-progress').value = `${taken} of ${jobs}`;
        if (taken === jobs) finish(null); else hand(worker);
      };
      worker.postMessage({ init: asked });
      workers.push(worker);
      hand(worker);
    }
  }

  $('many-form').addEventListener('submit', (event) => {
    event.preventDefault();
    manyRuns();
  });
  for (const id of Object.values(fields)) {
    $(id).addEventListener(id === 'many-vary' ? 'change' : 'input', setupChanged);
  }
  $('many-save-csv').addEventListener('click', () => {
    if (!saved) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([saved.csv], { type: 'text/csv' }));
    link.download = saved.name;
    document.body.append(link);
    link.click();
    link.remove();
  });
  $('many-copy-link').addEventListener('click', async () => {
    if (!saved) return;
    $('many-link').value = saved.link;
    $('many-link').hidden = false;
    try {
      await navigator.clipboard.writeText(saved.link);
      $('many-link-note').textContent = 'Copied.';
    } catch {
      $('many-link-note').textContent = 'Select the link and copy it.';
    }
  });
  $('many-stop').addEventListener('click', () => {
    if (stop) stop();
  });

  return {
    setup,
    apply,
    redraw: () => { if (shownResult) show(shownResult); },
    // The set-up's message, empty for one "Many runs" would take.
    message: () => {
      const asked = request();
      return zantrel.studyMessage(asked.pairs, asked.vary, asked.runs, asked.seed);
    },
  };
}
