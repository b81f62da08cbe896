// The page as the window is (the choices, Start and End, the counters, the memo and the surface)
// with what a classroom needs beside it: the run's pace, the whole run so far, what happened and
// why, the settings as controls, and links that replay a run. The run goes on in a Web Worker;
// everything the model decides (settings, defaults, seeds, messages, tables, figures) comes from
// the module.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const surface = $('surface');
  const context = surface.getContext('2d');
  const memo = $('memo');
  const page = {
    zantrel: null, worker: null, running: false, paused: false, run: null, runs: 0,
    frames: [], figure: null, drawPending: false, palette: 'window',
  };
  // A round's duration at each step of the speed control; 0 is as fast as it goes.
  const speeds = [
    [0, 'as fast as it goes'], [1000 / 30, '30 rounds a second'], [100, '10 rounds a second'],
    [250, '4 rounds a second'], [500, '2 rounds a second'], [1000, '1 round a second'],
  ];

  // The choices, as radio buttons: arrow keys move within a group, Tab between groups.
  function addChoices(fieldset, name, values, labels) {
    values.forEach((value, k) => {
      const label = document.createElement('label');
      const input = document.createElement('input');
      input.type = 'radio';
      input.name = name;
      input.value = value;
      input.id = `${name}-${fieldset.querySelectorAll('input').length}`;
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

  // The message at the top of the page, in view, with what can be done about it.
  function setMessage(text, actions = []) {
    const box = $('message-box');
    $('message').textContent = text;
    const buttons = $('message-actions');
    buttons.textContent = '';
    for (const { label, act } of actions) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.addEventListener('click', act);
      buttons.append(button);
    }
    box.hidden = text === '';
    if (text !== '') {
      box.scrollIntoView({ block: 'nearest' });
      window.scrollTo(0, 0);
      (buttons.querySelector('button') || box).focus({ preventScroll: true });
    }
  }

  // --- Settings -------------------------------------------------------------------------------

  const settings = zantrelSettings($('settings'), {
    changed: () => settingsChanged(),
  });

  // The run's settings as name and value pairs: the scenario (unless `start` gives the
  // population), the round limit, then every setting that is set.
  function runPairs() {
    const pairs = [];
    const given = settings.given();
    if (!given.some(([name]) => name === 'start')) pairs.push(['scenario', chosen('scenario')]);
    pairs.push(['rounds', chosen('rounds')]);
    return pairs.concat(given);
  }

  function settingsChanged() {
    reconcileStart();
    showChanged();
    writeAddress();
  }

  // `start` and the scenario never disagree on screen: a start that names a scenario becomes the
  // scenario's choice; a population of its own leaves no scenario chosen.
  function reconcileStart() {
    const start = settings.given().find(([name]) => name === 'start');
    if (!start) {
      if (!chosen('scenario')) choose('scenario', zantrelAddress.scenarioNames[2]);
      return;
    }
    if (page.zantrel.settingsMessage([['start', start[1]]])) return;
    const scenario = page.zantrel.settingTexts([['start', start[1]]]).scenario;
    if (scenario) {
      choose('scenario', scenario);
      settings.takeStart();
      settings.setScenario(chosenScenarioPairs());
    } else {
      for (const input of document.getElementsByName('scenario')) input.checked = false;
    }
  }

  // Above the charts: the settings that differ from the scenario's defaults.
  function showChanged() {
    const changed = settings.given();
    $('changed-settings').textContent = changed.length === 0 ? ''
      : `Changed settings: ${changed.map(([n, v]) => `${n}=${v}`).join(', ')}`;
    $('changed-settings').hidden = changed.length === 0;
  }

  // The address follows the page: its choices, settings and a seed that was given (a drawn one
  // is left out, so that the link draws a new one at each Start, as the window does).
  function writeAddress() {
    const pairs = runPairs();
    const scenario = pairs.find(([name]) => name === 'scenario');
    const seedField = $('seed');
    const seed = seedField.dataset.drawn === 'true' ? '' : seedField.value.trim();
    history.replaceState(null, '', zantrelAddress.write(scenario ? scenario[1] : null,
      chosen('rounds'), seed, settings.given()));
  }

  // A link to the run shown, seed included.
  function runLink() {
    const run = page.run;
    const scenario = run.pairs.find(([name]) => name === 'scenario');
    const rounds = run.pairs.find(([name]) => name === 'rounds')[1];
    const rest = run.pairs.filter(([name]) => name !== 'scenario' && name !== 'rounds');
    return location.origin + location.pathname +
      zantrelAddress.write(scenario ? scenario[1] : null, rounds, run.seed, rest);
  }

  // --- The run ---------------------------------------------------------------------------------

  // 64 bits from the browser's entropy source, as the runner draws a seed.
  function drawSeed() {
    const words = new Uint32Array(2);
    crypto.getRandomValues(words);
    return ((BigInt(words[0]) << 32n) | BigInt(words[1])).toString();
  }

  function newWorker() {
    const worker = new Worker('run_worker.js');
    // Messages that an ended run had already sent are dropped: End leaves the surface as it was.
    worker.onmessage = (event) => {
      if (worker === page.worker) onRunMessage(event.data);
    };
    page.worker = worker;
  }

  function setRunning(running) {
    page.running = running;
    $('start').disabled = running;
    $('end').disabled = !running;
    document.body.dataset.state = running ? (page.paused ? 'paused' : 'running') : 'idle';
    $('pause').textContent = page.paused ? 'Resume' : 'Pause';
    $('pause').append(keyHint('P'));
    $('pause').setAttribute('aria-pressed', String(page.paused));
    $('replay').disabled = !page.run;
  }

  const keyHint = (key) => {
    const kbd = document.createElement('kbd');
    kbd.textContent = key;
    return kbd;
  };

  // Frames are shown at most once per animation frame: what came in since is drawn together,
  // then the worker may send the next.
  function drawFrames() {
    page.drawPending = false;
    let latest = null;
    for (const frame of page.frames) {
      const rects = frame.rects;
      let offset = 0;
      for (let k = 0; k < rects.length; k += 4) {
        const [left, top, right, bottom] = [rects[k], rects[k + 1], rects[k + 2], rects[k + 3]];
        const size = (right - left) * (bottom - top) * 4;
        const pixels = new Uint8ClampedArray(frame.pixels.buffer, offset, size);
        context.putImageData(new ImageData(pixels, right - left, bottom - top), left, top);
        offset += size;
      }
      if (frame.figure) page.figure = JSON.parse(frame.figure);
      latest = frame;
    }
    page.frames = [];
    if (!latest) return;
    $('round').value = String(latest.round);
    $('iteration').value = String(latest.iteration);
    showCounts(latest.counts);
    if (latest.figure) drawFigure();
    page.worker.postMessage({ type: 'frame-wanted' });
  }

  function drawFigure() {
    zantrelRunFigure.draw($('run-figure'), page.figure, { colors: paletteColors() });
  }

  // The live table of counts: the group names beside their colours, read by screen readers.
  function showCounts(counts) {
    for (let g = 1; g <= 9; ++g) $(`count-${g}`).textContent = String(counts[g]);
  }

  function onRunMessage(data) {
    if (data.type === 'ready') {
      document.body.dataset.ready = 'true';
      return;
    }
    if (!page.run || data.run !== page.run.id) return;
    if (data.type === 'frame') {
      page.frames.push(data);
      if (!page.drawPending) {
        page.drawPending = true;
        requestAnimationFrame(drawFrames);
      }
    } else if (data.type === 'done') {
      if (page.drawPending) drawFrames();
      page.run.csv = data.csv;
      page.run.summary = data.summary;
      page.paused = false;
      setRunning(false);
      if (!data.drawn) memo.value += 'The charts show the window\'s 100 agents only.\n';
      memo.value += 'Normal End of Job\n';
      $('save-csv').disabled = false;
      $('save-picture').disabled = !data.drawn;
      $('save-figure').disabled = false;
      showWhatHappened(data.summary, true);
      $('start').focus();
    } else if (data.type === 'paused') {
      // The counters of the pause, shown before what is said of it.
      if (page.drawPending) drawFrames();
      showWhatHappened(data.summary, false);
    } else if (data.type === 'failed') {
      setRunning(false);
      setMessage(data.message);
    }
  }

  // "What happened": where the run stopped and why, the final counts by group, the seed and the
  // settings that differ from the scenario's; at a pause, where it stands.
  function showWhatHappened(summary, ended) {
    const lines = Object.fromEntries(summary.trim().split('\n').map((line) => {
      const colon = line.indexOf(': ');
      return [line.slice(0, colon), line.slice(colon + 2)];
    }));
    const box = $('what-happened');
    box.hidden = false;
    const rounds = lines['rounds run'];
    const run = page.run;
    let text;
    if (ended) {
      const words = page.zantrel.stopWords(run.pairs, lines['stopped by']);
      text = `The run stopped at round ${rounds} because ${words} (stop rule: ${lines['stopped by']}).`;
    } else {
      text = `Paused after ${rounds} round${rounds === '1' ? '' : 's'} (round ${$('round').value}, iteration ${$('iteration').value}).`;
    }
    $('what-stopped').textContent = text;
    $('what-counts').textContent = `${ended ? 'Final' : 'Counts now'}: ${lines['final group counts']}.`;
    $('what-run').textContent = `Scenario ${lines.scenario}, seed ${run.seed}; ` +
      (lines.settings ? `changed settings: ${lines.settings}.` : 'every setting at its default.');
    box.dataset.ended = String(ended);
  }

  // Start: a new run with the seed typed or given by the link, or a new seed drawn when there
  // is none (or it was drawn for the run before). `seedChoice` 'same' replays the last run's,
  // 'new' draws one.
  function start(seedChoice = 'field', mode = 'run') {
    setMessage('');
    const address = zantrelAddress.read(location.search);
    const problem = addressProblem(address);
    if (problem) {
      setMessage(problem.text, problem.actions);
      return false;
    }
    const pairs = runPairs();
    const seedField = $('seed');
    let seed = seedField.value.trim();
    if (seedChoice === 'same' && page.run) {
      seed = page.run.seed;
    } else if (seedChoice === 'new' || seed === '' || seedField.dataset.drawn === 'true') {
      seed = drawSeed();
      seedField.dataset.drawn = 'true';
    }
    const refusal = page.zantrel.settingsMessage(pairs) || page.zantrel.seedMessage(seed);
    if (refusal) {
      setMessage(refusal);
      return false;
    }
    seedField.value = seed;
    writeAddress();
    page.runs += 1;
    page.run = { id: page.runs, seed, pairs, csv: null };
    memo.value = `seed: ${seed}\n`;
    $('round').value = '';
    $('iteration').value = '';
    for (const id of ['save-csv', 'save-picture', 'save-figure']) $(id).disabled = true;
    $('what-happened').hidden = true;
    page.frames = [];
    page.figure = null;
    page.paused = mode === 'pause';
    setRunning(true);
    page.worker.postMessage({
      type: 'start', run: page.run.id, pairs, seed,
      iterations: Number(page.zantrel.settingTexts(pairs).iterations),
      mode, roundMs: speeds[Number($('speed').value)][0],
    });
    return true;
  }

  // End stops the run where it is: its worker goes, and a fresh one waits for the next run.
  function end() {
    if (!page.running) return;
    page.worker.terminate();
    page.frames = [];
    page.paused = false;
    setRunning(false);
    memo.value += 'Ended\n';
    newWorker();
    $('start').focus();
  }

  function pace() {
    page.worker.postMessage({
      type: 'pace', mode: page.paused ? 'pause' : 'run', roundMs: speeds[Number($('speed').value)][0],
    });
  }

  function pauseOrResume() {
    if (!page.running) return;
    page.paused = !page.paused;
    setRunning(true);
    pace();
  }

  // A step when no run goes on starts one, paused, and takes the step.
  function step(unit) {
    if (!page.running && !start('field', 'pause')) return;
    page.paused = true;
    setRunning(true);
    page.worker.postMessage({ type: 'step', unit });
  }

  function showSpeed() {
    $('speed-text').value = speeds[Number($('speed').value)][1];
  }

  // --- Saved files -------------------------------------------------------------------------------

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  // A saved file's name: the scenario (or the population), the seed and the changed settings.
  function fileName(extension) {
    const run = page.run;
    const parts = ['zantrel'];
    const scenario = run.pairs.find(([name]) => name === 'scenario');
    if (scenario) parts.push(scenario[1]);
    parts.push(`seed${run.seed}`);
    for (const [name, value] of run.pairs) {
      if (name !== 'scenario') parts.push(`${name}${value}`);
    }
    return `${parts.join('-').replace(/[^A-Za-z0-9.=+-]+/g, '_').slice(0, 180)}.${extension}`;
  }

  // The whole-run view as a picture, headed by what it shows.
  function saveFigure() {
    const canvas = document.createElement('canvas');
    canvas.width = 1500;
    canvas.height = 1000;
    zantrelRunFigure.draw(canvas, page.figure, { caption: page.figure.title, colors: paletteColors(), ratio: 1 });
    canvas.toBlob((blob) => download(blob, fileName('figure.png')), 'image/png');
  }

  // --- The address ------------------------------------------------------------------------------

  // What keeps the address from giving a run, with the way out: a parameter given more than
  // once, one the page does not know, or a value the runner refuses. The message names only
  // what the address gives, and the page offers to drop it.
  function addressProblem(address) {
    const drop = (label, test) => ({
      label,
      act: () => {
        history.replaceState(null, '', location.pathname + zantrelAddress.without(location.search, test));
        setMessage('');
        applyAddress();
      },
    });
    if (address.repeated.length > 0) {
      const { name, values } = address.repeated[0];
      const shown = values.slice(0, 3).map((v) => `${name}=${zantrelAddress.shown(v)}`).join(' and ');
      return {
        text: `address parameter ${name} is given ${values.length} times (${shown}${values.length > 3 ? ', ...' : ''}): give it once`,
        actions: [drop(`Keep the first (${name}=${zantrelAddress.shown(values[0])})`,
          (n, v, index) => index > 0 && address.repeated.some((r) => r.name === n))],
      };
    }
    if (address.unknown.length > 0) {
      const names = address.unknown.map((n) => `"${zantrelAddress.shown(n)}"`).join(', ');
      return {
        text: `unknown address parameter ${names}: use scenario, rounds, seed or one of ${zantrelAddress.settingNames.join(', ')}`,
        actions: [drop(`Drop ${names}`, (n) => address.unknown.includes(n))],
      };
    }
    if (address.seed !== null) {
      const message = address.seed === ''
        ? 'address parameter seed is empty: give a whole number from 0 to 18446744073709551615, or drop it to draw a new seed at each Start'
        : page.zantrel.seedMessage(address.seed);
      if (message) return { text: message, actions: [drop('Drop the seed', (n) => n === 'seed')] };
    }
    const given = [];
    for (const name of ['scenario', 'rounds']) if (address[name] !== null) given.push([name, address[name]]);
    const pairs = [...given, ...address.settings];
    const message = page.zantrel.settingsMessage(pairs);
    if (message) {
      // The settings the message names, each offered to drop, or else all of them.
      const named = pairs.filter(([name]) => message.includes(`${name}=`) || message.startsWith(`${name} `));
      const actions = named.slice(0, 3).map(([name, value]) =>
        drop(`Drop ${name}=${zantrelAddress.shown(value)}`, (n) => n === name));
      if (actions.length === 0) {
        const names = pairs.map(([name]) => name);
        actions.push(drop('Drop the settings', (n) => names.includes(n)));
      }
      return { text: message, actions };
    }
    return null;
  }

  // The address preselects the choices, the seed and the settings.
  function applyAddress() {
    const address = zantrelAddress.read(location.search);
    const problem = addressProblem(address);
    choose('scenario', zantrelAddress.scenarioNames[2]);
    choose('rounds', '50');
    for (const name of ['scenario', 'rounds']) {
      if (address[name] !== null && !page.zantrel.settingsMessage([[name, address[name]]])) {
        choose(name, page.zantrel.settingTexts([[name, address[name]]])[name]);
      }
    }
    const seedField = $('seed');
    seedField.value = address.seed === null ? '' : address.seed;
    seedField.dataset.drawn = 'false';
    settings.set(address.settings, chosenScenarioPairs());
    reconcileStart();
    showChanged();
    if (problem) setMessage(problem.text, problem.actions);
  }

  const chosenScenarioPairs = () => [['scenario', chosen('scenario')]];

  // --- Colours -----------------------------------------------------------------------------------

  // The window's colours by default; a set that readers with any colour vision tell apart
  // (Okabe and Ito's, with black and grey) when asked for.
  const safeColors = ['#000000', '#777777', '#e69f00', '#56b4e9', '#009e73', '#0072b2', '#f0e442',
    '#d55e00', '#cc79a7', '#000000'];
  const paletteColors = () => (page.palette === 'safe' ? safeColors : null);

  function buildCountsTable() {
    const body = $('counts-body');
    for (let g = 1; g <= 9; ++g) {
      const row = document.createElement('tr');
      const swatch = document.createElement('td');
      swatch.className = 'swatch';
      swatch.dataset.group = String(g);
      const name = document.createElement('th');
      name.scope = 'row';
      name.textContent = page.zantrel.groupName(g);
      const count = document.createElement('td');
      count.id = `count-${g}`;
      row.append(swatch, name, count);
      body.append(row);
    }
    colorSwatches();
  }

  function colorSwatches() {
    const colors = paletteColors() || page.zantrel.groupColors();
    for (const swatch of document.querySelectorAll('.swatch')) {
      swatch.style.background = colors[Number(swatch.dataset.group)];
    }
  }

  // The stop rules in "About this model", in the words "What happened" uses.
  function describeStopRules() {
    const list = $('about-stops');
    for (const rule of [...page.zantrel.settingChoices().stop, 'round-limit']) {
      const item = document.createElement('li');
      const name = document.createElement('strong');
      name.textContent = rule;
      const words = page.zantrel.stopWords([['rounds', '50']], rule).replace('of 50 rounds ', '');
      item.append(name, `: ${words}.`);
      list.append(item);
    }
  }

  // --- Wiring ------------------------------------------------------------------------------------

  $('controls').addEventListener('submit', (event) => {
    event.preventDefault();
    if (!page.running) start();
  });
  $('end').addEventListener('click', end);
  $('pause').addEventListener('click', pauseOrResume);
  $('step-round').addEventListener('click', () => step('round'));
  $('step-iteration').addEventListener('click', () => step('iteration'));
  $('replay').addEventListener('click', () => {
    if (page.running) end();
    start('same');
  });
  $('new-seed').addEventListener('click', () => {
    if (page.running) end();
    start('new');
  });
  $('speed').addEventListener('input', () => {
    showSpeed();
    if (page.running) pace();
  });
  $('seed').addEventListener('input', () => {
    $('seed').dataset.drawn = 'false';
    writeAddress();
  });
  for (const input of document.querySelectorAll('#strategies input, #rounds input')) {
    input.addEventListener('change', () => {
      // A scenario picked replaces a population of the settings' own.
      if (input.name === 'scenario') settings.takeStart();
      settings.setScenario(chosenScenarioPairs());
      showChanged();
      writeAddress();
    });
  }
  $('copy-link').addEventListener('click', async () => {
    const link = runLink();
    $('copied-link').value = link;
    try {
      await navigator.clipboard.writeText(link);
      $('copied-link-note').textContent = 'Copied.';
    } catch {
      $('copied-link-note').textContent = 'Select the link above and copy it.';
    }
  });
  $('palette').addEventListener('change', () => {
    page.palette = $('palette').checked ? 'safe' : 'window';
    colorSwatches();
    if (page.figure) drawFigure();
  });
  $('present').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  });
  window.addEventListener('resize', () => {
    if (page.figure) drawFigure();
  });

  // Keys, as the buttons show them; none while typing in a field.
  const keys = {
    p: pauseOrResume,
    s: () => step('round'),
    i: () => step('iteration'),
    r: () => $('replay').click(),
    n: () => $('new-seed').click(),
    '-': () => changeSpeed(1),
    '+': () => changeSpeed(-1),
    '=': () => changeSpeed(-1),
  };

  // One step of the speed control: 1 slower, -1 faster.
  function changeSpeed(by) {
    const speed = $('speed');
    speed.value = String(Math.min(speeds.length - 1, Math.max(0, Number(speed.value) + by)));
    speed.dispatchEvent(new Event('input'));
  }
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      end();
      return;
    }
    const target = event.target;
    const typing = target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement ||
      (target instanceof HTMLInputElement && !['radio', 'checkbox', 'range', 'button'].includes(target.type));
    if (typing || event.ctrlKey || event.metaKey || event.altKey) return;
    const act = keys[event.key.toLowerCase()];
    if (act) {
      event.preventDefault();
      act();
    }
  });

  $('save-csv').addEventListener('click', () => {
    download(new Blob([page.run.csv], { type: 'text/csv' }), fileName('csv'));
  });
  $('save-picture').addEventListener('click', () => {
    surface.toBlob((blob) => download(blob, fileName('png')), 'image/png');
  });
  $('save-figure').addEventListener('click', saveFigure);

  newWorker();
  showSpeed();
  page.run = null;
  setRunning(false);
  $('start').disabled = true;
  createZantrel().then((zantrel) => {
    page.zantrel = zantrel;
    $('version').textContent = zantrel.version();
    zantrelAddress.settingNames = zantrel.settingNames();
    // What the whole-run view shows, for the browser tests (web/tools/classroom_test.js).
    window.zantrelShownFigure = () => page.figure;
    settings.build(zantrel);
    zantrelMany(zantrel, { setMessage, runPairs, colors: paletteColors });
    buildCountsTable();
    describeStopRules();
    applyAddress();
    $('start').disabled = false;
    document.body.dataset.loaded = 'true';
    // When the page became ready to run, for the benchmark (bench/web_bench.js).
    document.body.dataset.readyMilliseconds = String(Math.round(performance.now()));
    $('start').focus({ preventScroll: true });
  });
})();
