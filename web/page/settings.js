// The settings section: each setting as a control that fits it, with one plain sentence of what
// it does and, in the runner's words, the chosen scenario's default and what it takes. Names,
// defaults, ranges and choices come from the module; the sentences and the kind of control are
// the table below, one entry per setting, so that a new setting is one entry. A setting the
// table does not know gets a text box and the runner's words only.
'use strict';
// eslint-disable-next-line no-unused-vars
const zantrelSettingTable = {
  agents: { kind: 'number', sentence: 'How many agents play; a population other than the scenarios\' 100 is given under start, and only 100 agents are drawn.' },
  iterations: { kind: 'number', sentence: 'How many times in a round every agent receives 10.0 to keep or give away.' },
  discount: { kind: 'slider', slider: [0, 1, 0.01], sentence: 'How much each iteration\'s payoff counts against the one before: 1 counts all alike, less makes later iterations count less.' },
  benefit: { kind: 'slider', slider: [0, 10, 0.1], sentence: 'How much a gift is worth to the agent that receives it, times what the giver gave.' },
  selection: { kind: 'slider', slider: [1, 50, 1], sentence: 'How many of the lowest earners take over the strategies of as many of the highest at each round\'s end.' },
  mutation: { kind: 'slider', slider: [0, 0.2, 0.005], sentence: 'The chance that an agent switches to a random other strategy after each round\'s selection.' },
  stop: { kind: 'stop', sentence: 'Whether a run ends as soon as nothing changes any more or always runs to its round limit.' },
  start: { kind: 'text', sentence: 'Who the agents are at the start: a scenario\'s name, or strategy numbers with their counts, as 1:60,21:40.' },
  error: { kind: 'slider', slider: [0, 0.5, 0.01], sentence: 'The chance that a single gift goes wrong and stays with its giver.' },
  update: { kind: 'choice', sentence: 'How strategies spread at each round\'s end: the best copied by the worst, imitation of better earners, a Moran process (death-birth or birth-death) or pairwise comparison.' },
  beta: { kind: 'slider', slider: [0, 2, 0.01], sentence: 'How strongly a difference in payoff counts when agents compare themselves pairwise (update fermi); 0 is neutral drift.' },
  sampling: { kind: 'choice', sentence: 'How a giver draws its eight receivers: by thinning its candidates down (the model as designed) or directly, which is faster for large populations and gives other runs.' },
  observation: { kind: 'slider', slider: [0, 1, 0.05], sentence: 'The chance that an agent sees another\'s gifts in an iteration; below 1, every agent judges the others by what it saw itself.' },
  assessment_error: { kind: 'slider', slider: [0, 0.2, 0.01], sentence: 'The chance that an agent\'s judgement of another that it saw is the wrong one.' },
};

// eslint-disable-next-line no-unused-vars
function zantrelSettings(container, { changed, resetAll }) {
  const controls = new Map(); // name -> {value(), set(text)}
  let zantrel = null;
  let defaults = {};

  function row(name) {
    const label = document.createElement('label');
    label.textContent = name;
    label.htmlFor = `setting-${name}`;
    label.className = 'setting-name';
    const place = document.createElement('div');
    place.className = 'setting-control';
    const about = document.createElement('div');
    about.className = 'setting-about';
    const sentence = document.createElement('p');
    sentence.className = 'sentence';
    sentence.id = `setting-${name}-sentence`;
    sentence.textContent = (zantrelSettingTable[name] || {}).sentence || '';
    const note = document.createElement('p');
    note.className = 'range';
    note.id = `setting-${name}-default`;
    about.append(sentence, note);
    container.append(label, place, about);
    return { place, label, described: `${sentence.id} ${note.id}` };
  }

  function textBox(name, place, described, inputmode) {
    const input = document.createElement('input');
    input.id = `setting-${name}`;
    input.dataset.setting = name;
    if (inputmode) input.inputMode = inputmode;
    input.setAttribute('aria-describedby', described);
    input.addEventListener('input', changed);
    place.append(input);
    return input;
  }

  function choice(name, place, described, values) {
    const select = document.createElement('select');
    select.id = `setting-${name}`;
    select.dataset.setting = name;
    select.setAttribute('aria-describedby', described);
    for (const value of values) select.append(new Option(value, value));
    select.addEventListener('change', changed);
    place.append(select);
    return { value: () => select.value, set: (text) => { select.value = text; } };
  }

  function slider(name, place, described, [low, high, stepSize]) {
    const range = document.createElement('input');
    range.type = 'range';
    range.min = String(low);
    range.max = String(high);
    range.step = String(stepSize);
    range.id = `setting-${name}-slider`;
    range.setAttribute('aria-label', `${name}, on a slider`);
    range.setAttribute('aria-describedby', described);
    const box = textBox(name, place, described, 'decimal');
    box.classList.add('number');
    place.prepend(range);
    range.addEventListener('input', () => {
      box.value = range.value;
      changed();
    });
    box.addEventListener('input', () => {
      if (box.value.trim() !== '' && Number.isFinite(Number(box.value))) range.value = box.value;
    });
    return {
      value: () => box.value.trim(),
      set: (text) => {
        box.value = text;
        if (Number.isFinite(Number(text))) range.value = text;
      },
    };
  }

  // The stop rules as a plain choice: stop when nothing changes (the scenario's rules), run all
  // rounds (none), or rules chosen one by one.
  function stopChoice(name, place, described, rules) {
    const group = document.createElement('fieldset');
    group.id = `setting-${name}`;
    group.className = 'stop-choice';
    group.setAttribute('aria-describedby', described);
    const legend = document.createElement('legend');
    legend.className = 'visually-hidden';
    legend.textContent = 'When a run stops';
    group.append(legend);
    const option = (value, text) => {
      const label = document.createElement('label');
      label.className = 'check';
      const input = document.createElement('input');
      input.type = 'radio';
      input.name = 'stop-choice';
      input.value = value;
      input.id = `setting-stop-${value}`;
      input.addEventListener('change', () => {
        boxes.hidden = value !== 'own';
        changed();
      });
      label.append(input, ` ${text}`);
      group.append(label);
      return input;
    };
    const whenSteady = option('when-steady', 'Stop when nothing changes');
    const allRounds = option('all-rounds', 'Run all rounds');
    const own = option('own', 'Stop by these rules:');
    const boxes = document.createElement('div');
    boxes.className = 'stop-rules';
    const ruleBoxes = rules.map((rule) => {
      const label = document.createElement('label');
      label.className = 'check';
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.value = rule;
      box.id = `setting-stop-rule-${rule}`;
      box.addEventListener('change', changed);
      label.append(box, ` ${rule}`);
      boxes.append(label);
      return box;
    });
    group.append(boxes);
    place.append(group);
    const ownText = () => {
      const on = ruleBoxes.filter((box) => box.checked).map((box) => box.value);
      return on.length === 0 ? 'none' : on.join(',');
    };
    return {
      value: () => {
        if (whenSteady.checked) return defaults.stop;
        if (allRounds.checked) return 'none';
        return ownText();
      },
      set: (text) => {
        const on = text === 'none' ? [] : text.split(/[,+]/);
        for (const box of ruleBoxes) box.checked = on.includes(box.value);
        const plain = text === defaults.stop ? whenSteady : text === 'none' ? allRounds : own;
        plain.checked = true;
        boxes.hidden = plain !== own;
      },
      // The label names the choice as a whole.
      first: whenSteady.id,
    };
  }

  function build(module) {
    zantrel = module;
    const ranges = zantrel.settingRanges();
    const choices = zantrel.settingChoices();
    for (const name of zantrel.settingNames()) {
      const entry = zantrelSettingTable[name] || { kind: choices[name] ? 'choice' : 'text' };
      const { place, label, described } = row(name);
      let control;
      if (entry.kind === 'stop') {
        control = stopChoice(name, place, described, choices.stop);
        label.htmlFor = control.first;
      } else if (entry.kind === 'choice' && choices[name]) {
        control = choice(name, place, described, choices[name]);
      } else if (entry.kind === 'slider') {
        control = slider(name, place, described, entry.slider);
      } else {
        const box = textBox(name, place, described, entry.kind === 'number' ? 'numeric' : undefined);
        control = { value: () => box.value.trim(), set: (text) => { box.value = text; } };
      }
      control.range = ranges[name];
      controls.set(name, control);
    }
    const buttons = document.createElement('div');
    buttons.className = 'buttons';
    const reset = document.createElement('button');
    reset.type = 'button';
    reset.id = 'settings-reset';
    reset.textContent = 'Reset settings to the scenario\'s';
    reset.addEventListener('click', () => {
      for (const [name, control] of controls) control.set(defaults[name]);
      changed();
    });
    const all = document.createElement('button');
    all.type = 'button';
    all.id = 'reset-all';
    all.textContent = 'Reset all';
    all.addEventListener('click', resetAll);
    buttons.append(reset, all);
    container.after(buttons);
  }

  // The value differs from the default: as numbers for the numbers, as texts for the rest.
  function differs(name, value) {
    const fallback = defaults[name];
    if (value === '') return false;
    if (value === fallback) return false;
    const number = Number(value);
    if (name !== 'start' && value.trim() !== '' && Number.isFinite(number) && number === Number(fallback)) return false;
    return true;
  }

  // The settings that differ from the scenario's defaults, as name and value pairs.
  function given() {
    const pairs = [];
    for (const [name, control] of controls) {
      const value = control.value();
      if (differs(name, value)) pairs.push([name, value]);
    }
    return pairs;
  }

  // Each control at the scenario's default, and its note saying so.
  function setScenario(scenarioPairs, reset = false) {
    const kept = reset ? [] : given();
    defaults = zantrel.settingTexts(scenarioPairs);
    defaults.start = '';
    for (const [name, control] of controls) {
      const shown = name === 'start' ? `the scenario's (${zantrel.settingTexts(scenarioPairs).start})` : defaults[name];
      document.getElementById(`setting-${name}-default`).textContent = `default ${shown}; ${control.range}`;
      const keptValue = kept.find(([n]) => n === name);
      control.set(keptValue ? keptValue[1] : defaults[name]);
    }
  }

  // The settings of an address, over the scenario's defaults; the section opens when it holds any.
  function set(pairs, scenarioPairs) {
    setScenario(scenarioPairs, true);
    for (const [name, value] of pairs) {
      if (controls.has(name)) controls.get(name).set(value);
    }
    if (pairs.length > 0) container.closest('details').open = true;
  }

  // The `start` setting, taken off when it only names a scenario (the page's choice says so).
  function takeStart() {
    const control = controls.get('start');
    const value = control.value();
    control.set('');
    return value;
  }

  return { build, given, set, setScenario, takeStart };
}
