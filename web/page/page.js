// The page as the window is (the choices, Start and End, the counters, the memo and the surface)
// with what a classroom needs around it: a pace a class can follow, the whole run so far and
// the last iteration beside the surface, what happened and why, the settings in plain words, and
// links that replay a run and a set of many runs. The run goes on in a Web Worker; everything the
// model decides (settings, defaults, seeds, messages, tables, figures) comes from the module.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const memo = $('memo');
  const page = {
    zantrel: null, worker: null, running: false, paused: false, run: null, runs: 0,
    figure: null, palette: 'window', side: 'run', measure: 0, iteration: null,
    // What the surface shows: 'none', 'preview' (a population before any run) or 'run'.
    shows: 'none', previews: 0, previewKey: '', workerReady: false,
  };
  const keyHint = (key) => {
    const kbd = document.createElement('kbd');
    kbd.setAttribute('aria-hidden', 'true');
    kbd.textContent = key;
    return kbd;
  };

  const { choose, chosen } = zantrelChoices(choiceChanged);

  // The message at the top of the page, in view, with what can be done about it. Every character
  // that is not seen is shown escaped, whatever the text holds.
  function setMessage(text, actions = []) {
    const box = $('message-box');
    $('message').textContent = zantrelAddress.message(text);
    const buttons = $('message-actions');
    buttons.textContent = '';
    for (const { label, act } of actions) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = zantrelAddress.message(label);
      button.addEventListener('click', act);
      buttons.append(button);
    }
    box.hidden = text === '';
    if (text !== '') {
      window.scrollTo(0, 0);
      (buttons.querySelector('button') || box).focus({ preventScroll: true });
    }
  }

  // --- Settings -------------------------------------------------------------------------------

  const settings = zantrelSettings($('settings'), {
    changed: () => settingsChanged(),
    resetAll: () => resetAll(),
  });
  let many = null;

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
    preview();
  }

  function choiceChanged(event) {
    // A scenario picked replaces a population of the settings' own.
    if (event.target.name === 'scenario') settings.takeStart();
    settings.setScenario(chosenScenarioPairs());
    showChanged();
    writeAddress();
    preview();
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

  const pairsText = (pairs) => pairs.map(([n, v]) => `${n}=${v}`).join(', ');
  const sameRun = (a, b) => JSON.stringify(a) === JSON.stringify(b);

  // Above the charts: the settings that differ from the scenario's defaults, and whether they are
  // the run's or apply at the next Start.
  function showChanged() {
    const changed = settings.given();
    const line = $('changed-settings');
    const shownRun = page.run && page.shows === 'run' ? page.run : null;
    let text = changed.length === 0 ? '' : `Changed settings: ${pairsText(changed)}`;
    if (shownRun && !sameRun(shownRun.pairs, runPairs())) {
      const runChanged = shownRun.pairs.filter(([n]) => n !== 'scenario' && n !== 'rounds');
      text = `${page.running ? 'This run' : 'The run shown'}: ${runChanged.length ? pairsText(runChanged) : 'the scenario\'s settings'}` +
        ` (${pairsText(shownRun.pairs.filter(([n]) => n === 'scenario' || n === 'rounds'))}). ` +
        `At the next Start: ${pairsText(runPairs())}.`;
    }
    line.textContent = text;
    line.hidden = text === '';
    const note = $('settings-note');
    note.hidden = !page.running;
    note.textContent = page.running ? 'A run is going on: changes here apply at the next Start.' : '';
  }

  // The address follows the page: its choices, settings, a seed that was given (a drawn one is
  // left out, so that the link draws a new one at each Start, as the window does) and the set-up
  // of "Many runs".
  function writeAddress() {
    const pairs = runPairs();
    const scenario = pairs.find(([name]) => name === 'scenario');
    const seedField = $('seed');
    const seed = seedField.dataset.drawn === 'true' ? '' : seedField.value.trim();
    history.replaceState(null, '', zantrelAddress.write(scenario ? scenario[1] : null,
      chosen('rounds'), seed, settings.given(), many ? many.setup() : []));
  }

  // A link to the run shown, seed included.
  function runLink(run = page.run) {
    const scenario = run.pairs.find(([name]) => name === 'scenario');
    const rounds = run.pairs.find(([name]) => name === 'rounds')[1];
    const rest = run.pairs.filter(([name]) => name !== 'scenario' && name !== 'rounds');
    return location.origin + location.pathname +
      zantrelAddress.write(scenario ? scenario[1] : null, rounds, run.seed, rest);
  }

  // --- The surface and the views beside it ------------------------------------------------------

  const surface = zantrelSurface($('surface'), { framesShown: () => framesShown() });
  const iterationView = zantrelIterationView($('iteration-canvas'), $('iteration-text'),
    { groupName: (g) => page.zantrel.groupName(g) });

  const colourBlind = () => page.palette === 'safe';
  const paletteColors = () => page.zantrel.groupColors(colourBlind(), false);

  // The surface as large as the layout leaves room for: in a layout of columns the height below
  // its top and the width the other columns leave (--reserve, in rem), on a phone the width of
  // its column. Drawn again when its scale or colours change.
  function layout() {
    if (!page.zantrel) return;
    const box = $('surface-box');
    const style = getComputedStyle(box);
    const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
    const border = 2;
    let size;
    if (style.getPropertyValue('--columns').trim() === '1') {
      const reserve = parseFloat(style.getPropertyValue('--reserve')) * rem;
      const top = box.getBoundingClientRect().top + window.scrollY;
      size = Math.min(document.documentElement.clientWidth - reserve, window.innerHeight - top - 14) - border;
    } else {
      size = box.clientWidth - border;
    }
    if (surface.resize(Math.floor(size), colourBlind())) redrawSurface();
    drawFigure();
    if (page.side === 'iteration') iterationView.redraw();
    if (many) many.redraw();
  }

  function redrawSurface() {
    if (page.shows === 'run') {
      page.worker.postMessage({ type: 'view', view: surface.view() });
    } else {
      page.previewKey = '';
      preview();
    }
  }

  function drawFigure() {
    zantrelRunFigure.draw($('run-figure'), page.figure, { colors: paletteColors(), measure: page.measure });
  }

  // The starting picture of the chosen settings while no run is shown or when the population
  // changes before the next run, as the window draws one when a scenario is chosen.
  function preview() {
    // Nothing before the address has given the choices.
    if (!page.zantrel || page.running || !chosen('rounds')) return;
    const pairs = runPairs();
    if (page.zantrel.settingsMessage(pairs)) return;
    const texts = page.zantrel.settingTexts(pairs);
    const key = JSON.stringify([texts.start, texts.agents, surface.view()]);
    if (key === page.previewKey && page.shows !== 'none') return;
    page.previewKey = key;
    page.previews += 1;
    page.worker.postMessage({ type: 'preview', preview: page.previews, pairs, view: surface.view() });
  }

  function showPreview(data) {
    if (data.preview !== page.previews || page.running || data.failed) return;
    if (page.shows === 'run') {
      // The run's picture gives way to the new population's: what it said goes with it.
      $('what-happened').hidden = true;
      for (const id of ['save-csv', 'save-picture', 'save-figure']) $(id).disabled = true;
    }
    page.shows = 'preview';
    if (data.drawn) {
      surface.show(data.frame, true);
    } else {
      const agents = page.zantrel.settingTexts(runPairs()).agents;
      surface.showNote(`The window's charts show its 100 agents;\nthis population has ${agents}.\nThe whole run and the CSV show them all.`);
    }
    page.figure = JSON.parse(data.figure);
    drawFigure();
    showCounts(data.counts);
    page.iteration = { drawn: data.drawn ? 1 : 0, played: 0 };
    iterationView.show(page.iteration, paletteColors());
    showChanged();
    document.body.dataset.preview = String(data.preview);
  }

  function showSide(side) {
    page.side = side;
    $('run-view').hidden = side !== 'run';
    $('iteration-view').hidden = side !== 'iteration';
    $('show-run').setAttribute('aria-pressed', String(side === 'run'));
    $('show-iteration').setAttribute('aria-pressed', String(side === 'iteration'));
    page.worker.postMessage({ type: 'iteration-wanted', wanted: side === 'iteration' });
    if (side === 'run') drawFigure(); else iterationView.show(page.iteration, paletteColors());
  }

  function showMeasure(k) {
    page.measure = k;
    for (let j = 0; j < 3; ++j) $(`measure-${j}`).setAttribute('aria-pressed', String(j === k));
    drawFigure();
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
    // Messages of a worker the page has let go are dropped.
    worker.onmessage = (event) => {
      if (worker === page.worker) onRunMessage(event.data);
    };
    page.worker = worker;
    page.workerReady = false;
  }

  function setRunning(running) {
    page.running = running;
    document.body.dataset.state = running ? (page.paused ? 'paused' : 'running') : 'idle';
    $('end').disabled = !running;
    const pause = $('pause');
    pause.textContent = page.paused ? 'Resume' : 'Pause';
    pause.append(keyHint('P'));
    pause.setAttribute('aria-pressed', String(page.paused));
    $('replay').disabled = !page.run;
    showChanged();
  }

  // The worker's frames came in and are shown: it may send the next.
  function framesShown() {
    page.worker.postMessage({ type: 'frame-wanted' });
  }

  function onFrame(data) {
    page.shows = 'run';
    surface.show(data.frame);
    $('round').value = String(data.round);
    $('iteration').value = String(data.iteration);
    showCounts(data.counts);
    if (data.figure) {
      page.figure = JSON.parse(data.figure);
      if (page.side === 'run') drawFigure();
    }
    if (data.iterationView) {
      page.iteration = JSON.parse(data.iterationView);
      if (page.side === 'iteration') iterationView.show(page.iteration, paletteColors());
    }
  }

  // The live table of counts: the group names beside their colours, read by screen readers.
  function showCounts(counts) {
    for (let g = 1; g <= 9; ++g) $(`count-${g}`).textContent = String(counts[g]);
  }

  function onRunMessage(data) {
    if (data.type === 'ready') {
      page.workerReady = true;
      document.body.dataset.ready = 'true';
      return;
    }
    if (data.type === 'preview') {
      showPreview(data);
      return;
    }
    if (!page.run || data.run !== page.run.id) return;
    if (data.type === 'frame') {
      onFrame(data);
    } else if (data.type === 'done') {
      surface.flush();
      page.run.csv = data.csv;
      page.run.ended = true;
      page.paused = false;
      if (page.running) setRunning(false);
      if (!data.drawn) memo.value += 'The charts show the window\'s 100 agents only.\n';
      memo.value += data.endedEarly ? 'Ended\n' : 'Normal End of Job\n';
      $('save-csv').disabled = false;
      $('save-picture').disabled = !data.drawn;
      $('save-figure').disabled = false;
      showWhatHappened(data.summary, data.endedEarly ? 'ended' : 'done');
      if (!data.endedEarly) $('start').focus({ preventScroll: true });
    } else if (data.type === 'paused') {
      // The counters of the pause, shown before what is said of it.
      surface.flush();
      if (page.running) showWhatHappened(data.summary, 'paused');
    } else if (data.type === 'picture') {
      surface.savePicture(data.frame).then((blob) => saves.download(blob, saves.runFileName('png')));
    } else if (data.type === 'failed') {
      page.paused = false;
      setRunning(false);
      setMessage(data.message);
    }
  }

  // "What happened": where the run stopped and why, the final counts by group, the seed and the
  // settings that differ from the scenario's; at a pause or after End, where it stands.
  function showWhatHappened(summary, how) {
    const text = zantrelHappened.words(page.zantrel, page.run, summary, how,
      { round: $('round').value, iteration: $('iteration').value });
    const box = $('what-happened');
    box.hidden = false;
    $('what-stopped').textContent = text.stopped;
    $('what-counts').textContent = text.counts;
    $('what-run').textContent = text.run;
    const runOn = $('run-on');
    runOn.hidden = !text.runOn;
    runOn.textContent = text.runOn || '';
    box.dataset.ended = String(how !== 'paused');
    box.dataset.how = how;
  }

  // Start: a new run with the seed typed or given by the link, or a new seed drawn when there
  // is none (or it was drawn for the run before). `seedChoice` 'same' replays the last run's,
  // 'new' draws one.
  function start(seedChoice = 'field', mode = 'run') {
    setMessage('');
    const problem = addresses.problem();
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
    // A worker that has not yet let go of the run before (ended, but its CSV not handed over)
    // gives way to a fresh one.
    if (page.run && !page.run.ended) {
      page.worker.terminate();
      newWorker();
    }
    seedField.value = seed;
    writeAddress();
    page.runs += 1;
    page.run = { id: page.runs, seed, pairs, csv: null, ended: false };
    memo.value = `seed: ${seed}\n`;
    $('round').value = '';
    $('iteration').value = '';
    for (const id of ['save-csv', 'save-picture', 'save-figure']) $(id).disabled = true;
    $('what-happened').hidden = true;
    page.paused = mode === 'pause';
    page.shows = 'run';
    setRunning(true);
    page.worker.postMessage({
      type: 'start', run: page.run.id, pairs, seed,
      iterations: Number(page.zantrel.settingTexts(pairs).iterations),
      mode, ...pace(), view: surface.view(),
    });
    return true;
  }

  const pace = () => zantrelPace.of($('speed'));

  // End stops the run where it stands: the page is idle at once, and the worker hands over the
  // CSV of the rounds completed.
  function end() {
    if (!page.running) return;
    page.paused = false;
    setRunning(false);
    page.worker.postMessage({ type: 'end' });
    $('start').focus({ preventScroll: true });
  }

  function setPace() {
    page.worker.postMessage({ type: 'pace', mode: page.paused ? 'pause' : 'run', ...pace() });
  }

  function pauseOrResume() {
    if (!page.running) return;
    page.paused = !page.paused;
    setRunning(true);
    setPace();
  }

  // A step when no run goes on starts one, paused, and takes the step; a step of an iteration
  // shows the iteration.
  function step(unit) {
    if (!page.running && !start('field', 'pause')) return;
    page.paused = true;
    setRunning(true);
    if (unit === 'iteration' && page.side !== 'iteration') showSide('iteration');
    page.worker.postMessage({ type: 'step', unit });
  }

  const saves = zantrelSaves({ run: () => page.run, figure: () => page.figure, colors: paletteColors });

  // --- The address ------------------------------------------------------------------------------

  const chosenScenarioPairs = () => [['scenario', chosen('scenario')]];

  const addresses = zantrelPageAddress({
    zantrel: () => page.zantrel,
    setMessage,
    many: () => many,
    // The address's choices, seed, settings and set-up of "Many runs" on the page.
    apply: (address) => {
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
      if (many) many.apply(address.many);
      showChanged();
      preview();
    },
  });

  // Every choice, setting and the set-up of "Many runs" as the page opens without a link.
  function resetAll() {
    history.replaceState(null, '', location.pathname);
    addresses.apply();
    writeAddress();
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
  // A run that a stop rule ended, once more with the same seed to its round limit.
  $('run-on').addEventListener('click', () => {
    settings.set([...settings.given().filter(([n]) => n !== 'stop'), ['stop', 'none']], chosenScenarioPairs());
    settingsChanged();
    start('same');
  });
  $('speed').addEventListener('input', () => {
    zantrelPace.show($('speed'), $('speed-text'));
    if (page.running) setPace();
  });
  $('seed').addEventListener('input', () => {
    $('seed').dataset.drawn = 'false';
    writeAddress();
  });
  $('copy-link').addEventListener('click', () => saves.copyLink(runLink(), $('copied-link'), $('copied-link-note')));
  $('copy-page-link').addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText(location.href);
      setMessage('');
      $('copy-page-link').textContent = 'Link copied';
    } catch {
      setMessage(`Copy this link: ${location.href}`);
    }
    setTimeout(() => { $('copy-page-link').textContent = 'Copy link'; }, 3000);
  });
  $('palette').addEventListener('change', () => {
    page.palette = $('palette').checked ? 'safe' : 'window';
    zantrelNotes.colorSwatches(paletteColors());
    layout();
  });
  $('present').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  });
  $('show-run').addEventListener('click', () => showSide('run'));
  $('show-iteration').addEventListener('click', () => showSide('iteration'));
  for (let k = 0; k < 3; ++k) $(`measure-${k}`).addEventListener('click', () => showMeasure(k));
  let resizing = 0;
  new ResizeObserver(() => {
    cancelAnimationFrame(resizing);
    resizing = requestAnimationFrame(layout);
  }).observe(document.body);

  // Keys, as the buttons show them.
  zantrelPace.keys({
    Escape: end,
    p: pauseOrResume,
    s: () => step('round'),
    i: () => step('iteration'),
    r: () => $('replay').click(),
    n: () => $('new-seed').click(),
    '-': () => zantrelPace.change($('speed'), -1),
    '+': () => zantrelPace.change($('speed'), 1),
    '=': () => zantrelPace.change($('speed'), 1),
  });

  $('save-csv').addEventListener('click', () => {
    saves.download(new Blob([page.run.csv], { type: 'text/csv' }), saves.runFileName('csv'));
  });
  $('save-picture').addEventListener('click', () => page.worker.postMessage({ type: 'picture' }));
  $('save-figure').addEventListener('click', saves.saveFigure);

  newWorker();
  $('speed').value = String(zantrelPace.defaultStep());
  zantrelPace.show($('speed'), $('speed-text'));
  setRunning(false);
  $('start').disabled = true;
  zantrelOffline();
  createZantrel().then((zantrel) => {
    page.zantrel = zantrel;
    $('version').textContent = zantrel.version();
    zantrelAddress.settingNames = zantrel.settingNames();
    // What the views show and the palettes, for the browser tests (web/tools/).
    window.zantrelShownFigure = () => page.figure;
    window.zantrelShownIteration = () => page.iteration;
    window.zantrelPalette = (safe) => zantrel.groupColors(safe, false);
    settings.build(zantrel);
    many = zantrelMany(zantrel, {
      setMessage, runPairs, colors: paletteColors, setupChanged: writeAddress, fileName: zantrelSaves.fileName,
    });
    zantrelNotes.build(zantrel);
    zantrelNotes.colorSwatches(paletteColors());
    layout();
    addresses.apply();
    $('start').disabled = false;
    document.body.dataset.loaded = 'true';
    // When the page became ready to run, for the benchmark (bench/web_bench.js).
    document.body.dataset.readyMilliseconds = String(Math.round(performance.now()));
    $('start').focus({ preventScroll: true });
  });
})();
