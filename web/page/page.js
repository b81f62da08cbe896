// The page as the window is: the choices, Start and End, the counters, the memo and the surface,
// with the run in a Web Worker; the settings by the runner's names; "Many runs" over workers.
// Everything the model decides (settings, seeds, messages, tables) comes from the module.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const surface = $('surface');
  const context = surface.getContext('2d');
  const message = $('message');
  const memo = $('memo');
  const page = { zantrel: null, worker: null, workerReady: false, running: false, run: null };

  // The choices, as radio buttons: arrow keys move within a group, Tab between groups.
  function addChoices(fieldset, name, values, labels) {
    values.forEach((value, k) => {
      const label = document.createElement('label');
      const input = document.createElement('input');
      input.type = 'radio';
      input.name = name;
      input.value = value;
      input.id = `${name}-${k}`;
      label.append(input, ` ${labels[k]}`);
      fieldset.append(label);
    });
  }
  addChoices($('strategies'), 'scenario', zantrelAddress.scenarioNames, zantrelAddress.scenarioNames);
  addChoices($('rounds'), 'rounds', zantrelAddress.roundChoices.map(String),
    zantrelAddress.roundChoices.map((r) => String(r).padStart(3, '\u00a0')));

  function choose(name, value) {
    let input = [...document.getElementsByName(name)].find((i) => i.value === value);
    if (!input && name === 'rounds') {
      // A round limit from the address that is not one of the window's four.
      addChoices($('rounds'), 'rounds', [value], [value]);
      input = [...document.getElementsByName(name)].find((i) => i.value === value);
    }
    if (input) input.checked = true;
    return Boolean(input);
  }
  const chosen = (name) => {
    const input = document.querySelector(`input[name="${name}"]:checked`);
    return input ? input.value : null;
  };

  // The settings section: one field per setting, empty for the default.
  for (const name of zantrelAddress.settingNames) {
    const label = document.createElement('label');
    label.htmlFor = `setting-${name}`;
    label.textContent = name;
    const input = document.createElement('input');
    input.id = `setting-${name}`;
    input.dataset.setting = name;
    const shown = document.createElement('span');
    shown.className = 'range';
    shown.id = `setting-${name}-default`;
    $('settings').append(label, input, shown);
  }
  const settingFields = () => [...document.querySelectorAll('[data-setting]')];

  function setMessage(text) {
    message.textContent = text;
  }

  // The run's settings as name and value pairs: the choices, then every setting field given.
  function runPairs() {
    const pairs = [];
    const startGiven = $('setting-start').value.trim() !== '';
    if (!startGiven) pairs.push(['scenario', chosen('scenario')]);
    pairs.push(['rounds', chosen('rounds')]);
    for (const field of settingFields()) {
      const value = field.value.trim();
      if (value !== '') pairs.push([field.dataset.setting, value]);
    }
    return pairs;
  }

  // 64 bits from the browser's entropy source, as the runner draws a seed.
  function drawSeed() {
    const words = new Uint32Array(2);
    crypto.getRandomValues(words);
    return ((BigInt(words[0]) << 32n) | BigInt(words[1])).toString();
  }

  function newWorker() {
    page.workerReady = false;
    const worker = new Worker('run_worker.js');
    // Frames that an ended run had already sent are dropped: End leaves the surface as it was.
    worker.onmessage = (event) => {
      if (worker === page.worker) onRunMessage(event.data);
    };
    page.worker = worker;
  }

  function showFrame(data) {
    context.putImageData(new ImageData(new Uint8ClampedArray(data.pixels), 600, 600), 0, 0);
    $('round').value = String(data.round);
    $('iteration').value = String(data.iteration);
  }

  function setRunning(running) {
    page.running = running;
    $('start').disabled = running;
    $('end').disabled = !running;
    document.body.dataset.state = running ? 'running' : 'idle';
  }

  function onRunMessage(data) {
    if (data.type === 'ready') {
      page.workerReady = true;
      document.body.dataset.ready = 'true';
    } else if (data.type === 'frame') {
      showFrame(data);
    } else if (data.type === 'done') {
      page.run.csv = data.csv;
      page.run.summary = data.summary;
      setRunning(false);
      if (!data.drawn) memo.value += 'The charts show the window\'s 100 agents only.\n';
      memo.value += 'Normal End of Job\n';
      $('save-csv').disabled = false;
      $('save-picture').disabled = !data.drawn;
      $('start').focus();
    } else if (data.type === 'failed') {
      setRunning(false);
      setMessage(data.message);
    }
  }

  function start() {
    setMessage('');
    const wrongAddress = addressProblems(zantrelAddress.read(location.search));
    if (wrongAddress.length > 0) {
      setMessage(wrongAddress.join('; '));
      return;
    }
    const pairs = runPairs();
    const seedField = $('seed');
    let seed = seedField.value.trim();
    if (seed === '') seed = drawSeed();
    const problem = page.zantrel.settingsMessage(pairs) || page.zantrel.seedMessage(seed);
    if (problem) {
      setMessage(problem);
      return;
    }
    seedField.value = seed;
    const scenario = pairs.find(([name]) => name === 'scenario');
    const settings = pairs.filter(([name]) => name !== 'scenario' && name !== 'rounds');
    history.replaceState(null, '', zantrelAddress.write(scenario ? scenario[1] : null,
      chosen('rounds'), seed, settings));
    page.run = { seed, csv: null };
    memo.value = `seed: ${seed}\n`;
    $('round').value = '';
    $('iteration').value = '';
    $('save-csv').disabled = true;
    $('save-picture').disabled = true;
    setRunning(true);
    page.worker.postMessage({ pairs, seed });
  }

  // End stops the run where it is: its worker goes, and a fresh one waits for the next run.
  function end() {
    if (!page.running) return;
    page.worker.terminate();
    setRunning(false);
    memo.value += 'Ended\n';
    newWorker();
    $('start').focus();
  }

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  $('controls').addEventListener('submit', (event) => {
    event.preventDefault();
    if (!page.running) start();
  });
  $('end').addEventListener('click', end);
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') end();
  });
  $('save-csv').addEventListener('click', () => {
    download(new Blob([page.run.csv], { type: 'text/csv' }), `zantrel-${page.run.seed}.csv`);
  });
  $('save-picture').addEventListener('click', () => {
    surface.toBlob((blob) => download(blob, `zantrel-${page.run.seed}.png`), 'image/png');
  });

  // "Many runs": N runs from seed S over one worker per core; outcomes are added in seed order,
  // so the table is the one `zantrel-cli batch` prints whatever order the workers finish in.
  function manyRuns() {
    setMessage('');
    const pairs = runPairs();
    const runsText = $('many-runs').value.trim();
    const seedText = $('many-seed').value.trim();
    const problem = page.zantrel.settingsMessage(pairs) ||
      page.zantrel.manyRunsMessage(runsText, seedText);
    if (problem) {
      setMessage(problem);
      return;
    }
    const runs = Number(runsText);
    const first = BigInt(seedText);
    const batch = new page.zantrel.PageBatch(pairs);
    const waiting = new Map();
    let next = 0;
    let added = 0;
    const workers = [];
    const count = Math.max(1, Math.min(navigator.hardwareConcurrency || 2, runs));
    $('many-start').disabled = true;
    $('many-table').textContent = '';
    document.body.dataset.many = 'running';
    const finish = (failure) => {
      workers.forEach((worker) => worker.terminate());
      $('many-start').disabled = false;
      if (failure) {
        setMessage(failure);
      } else {
        $('many-table').textContent = batch.tableText();
        drawRunsWon(batch.runsWon(), runs);
      }
      batch.delete();
      document.body.dataset.many = 'done';
    };
    const hand = (worker) => {
      if (next >= runs) return;
      const job = next++;
      worker.postMessage({ job, pairs, seed: (first + BigInt(job)).toString() });
    };
    for (let k = 0; k < count; ++k) {
      const worker = new Worker('batch_worker.js');
      worker.onmessage = (event) => {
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

  // Runs won per group, as bars in the groups' colours of the charts.
  function drawRunsWon(won, runs) {
    const chart = $('many-chart');
    const c = chart.getContext('2d');
    const colors = ['', '#808080', '#008000', '#000080', '#0000ff', '#00ffff', '#808000', '#800080', '#ff00ff', '#ff0000'];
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
      const name = page.zantrel.groupName(g);
      const [kind, amount] = name.split(' ');
      c.fillText(kind, x + 2, bottom + 16);
      if (amount) c.fillText(amount, x + 2, bottom + 32);
    }
  }
  $('many-form').addEventListener('submit', (event) => {
    event.preventDefault();
    manyRuns();
  });

  // The address preselects the choices, the seed and the settings.
  // What the address gives that the page has no field for, and so cannot be corrected on it: a
  // parameter it does not know, a scenario or round limit that is not one. Start refuses to run
  // with the choices' defaults in their place.
  function addressProblems(address) {
    const problems = [];
    if (address.unknown.length > 0) {
      problems.push(`unknown address parameter ${address.unknown.map((n) => `"${n}"`).join(', ')}: use scenario, rounds, seed or one of ${zantrelAddress.settingNames.join(', ')}`);
    }
    for (const name of ['scenario', 'rounds']) {
      if (address[name] === null) continue;
      const message = page.zantrel.settingsMessage([[name, address[name]]]);
      if (message) problems.push(message);
    }
    return problems;
  }

  function applyAddress() {
    const address = zantrelAddress.read(location.search);
    choose('scenario', zantrelAddress.scenarioNames[2]);
    choose('rounds', '50');
    const problems = addressProblems(address);
    for (const name of ['scenario', 'rounds']) {
      if (address[name] !== null && !page.zantrel.settingsMessage([[name, address[name]]])) {
        choose(name, page.zantrel.settingTexts([[name, address[name]]])[name]);
      }
    }
    if (address.seed !== null) {
      $('seed').value = address.seed;
      const message = page.zantrel.seedMessage(address.seed);
      if (message) problems.push(message);
    }
    for (const [name, value] of address.settings) $(`setting-${name}`).value = value;
    if (problems.length === 0 && address.settings.length > 0) {
      const message = page.zantrel.settingsMessage(runPairs());
      if (message) problems.push(message);
    }
    setMessage(problems.join('; '));
  }

  // Beside each field: its default and what it takes, in the words of the runner's refusals.
  function showDefaults() {
    const texts = page.zantrel.settingTexts([]);
    const ranges = page.zantrel.settingRanges();
    for (const name of zantrelAddress.settingNames) {
      $(`setting-${name}-default`).textContent = `default ${texts[name]}; ${ranges[name]}`;
    }
  }

  newWorker();
  setRunning(false);
  $('start').disabled = true;
  createZantrel().then((zantrel) => {
    page.zantrel = zantrel;
    showDefaults();
    applyAddress();
    $('start').disabled = false;
    document.body.dataset.loaded = 'true';
    // When the page became ready to run, for the benchmark (bench/web_bench.js).
    document.body.dataset.readyMilliseconds = String(Math.round(performance.now()));
    $('start').focus();
  });
})();
