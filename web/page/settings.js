// The settings section: each setting as a control that fits it (a chooser for `update` and
// `sampling`, a box
// per stop rule for `stop`, a slider with a number box for the numbers of the dynamics, a number
// or text box for the rest), each showing the scenario's own default and what it takes in the
// runner's words. Names, defaults, ranges and choices all come from the module; a setting the
// page has no special control for gets a text box.
'use strict';
// eslint-disable-next-line no-unused-vars
function zantrelSettings(container, { changed }) {
  // The sliders' reach: the part of each range a class explores; the number box beside takes
  // the whole range, which the module checks.
  const sliders = {
    benefit: [0, 10, 0.1],
    error: [0, 0.5, 0.01],
    mutation: [0, 0.2, 0.005],
    discount: [0, 1, 0.01],
    selection: [1, 50, 1],
    beta: [0, 2, 0.01],
    observation: [0, 1, 0.05],
    assessment_error: [0, 0.2, 0.01],
  };
  const numbers = ['agents', 'iterations'];
  const controls = new Map(); // name -> {value(), set(text), defaultText}
  let zantrel = null;
  let defaults = {};

  function row(name, labelFor) {
    const label = document.createElement('label');
    label.textContent = name;
    label.htmlFor = labelFor;
    label.className = 'setting-name';
    const place = document.createElement('div');
    place.className = 'setting-control';
    const note = document.createElement('span');
    note.className = 'range';
    note.id = `setting-${name}-default`;
    container.append(label, place, note);
    return { place, note };
  }

  function textBox(name, place, inputmode) {
    const input = document.createElement('input');
    input.id = `setting-${name}`;
    input.dataset.setting = name;
    if (inputmode) input.inputMode = inputmode;
    input.setAttribute('aria-describedby', `setting-${name}-default`);
    input.addEventListener('input', changed);
    place.append(input);
    return input;
  }

  function build(module) {
    zantrel = module;
    const ranges = zantrel.settingRanges();
    const choices = zantrel.settingChoices();
    for (const name of zantrel.settingNames()) {
      const { place, note } = row(name, `setting-${name}`);
      note.dataset.range = ranges[name];
      let control;
      if (name !== 'stop' && choices[name]) {
        const select = document.createElement('select');
        select.id = `setting-${name}`;
        select.dataset.setting = name;
        select.setAttribute('aria-describedby', note.id);
        for (const value of choices[name]) select.append(new Option(value, value));
        select.addEventListener('change', changed);
        place.append(select);
        control = { value: () => select.value, set: (text) => { select.value = text; } };
      } else if (name === 'stop') {
        // One box per optional stop rule; none ticked is `none`. The round limit always holds.
        const group = document.createElement('fieldset');
        group.id = `setting-${name}`;
        group.className = 'stop-rules';
        const legend = document.createElement('legend');
        legend.className = 'visually-hidden';
        legend.textContent = 'stop rules';
        group.append(legend);
        group.setAttribute('aria-describedby', note.id);
        const boxes = choices.stop.map((rule) => {
          const label = document.createElement('label');
          const box = document.createElement('input');
          box.type = 'checkbox';
          box.value = rule;
          box.id = `setting-stop-${rule}`;
          box.addEventListener('change', changed);
          label.append(box, ` ${rule}`);
          group.append(label);
          return box;
        });
        place.append(group);
        control = {
          value: () => {
            const on = boxes.filter((box) => box.checked).map((box) => box.value);
            return on.length === 0 ? 'none' : on.join(',');
          },
          set: (text) => {
            const on = text.split(/[,+]/);
            for (const box of boxes) box.checked = on.includes(box.value);
          },
        };
        // The label names the group as a whole.
        container.querySelector(`label[for="setting-${name}"]`).htmlFor = `setting-stop-${choices.stop[0]}`;
      } else if (sliders[name]) {
        const [low, high, stepSize] = sliders[name];
        const slider = document.createElement('input');
        slider.type = 'range';
        slider.min = String(low);
        slider.max = String(high);
        slider.step = String(stepSize);
        slider.id = `setting-${name}-slider`;
        slider.setAttribute('aria-label', `${name} (slider)`);
        const box = textBox(name, place, 'decimal');
        box.classList.add('number');
        place.prepend(slider);
        slider.addEventListener('input', () => {
          box.value = slider.value;
          changed();
        });
        box.addEventListener('input', () => {
          if (box.value.trim() !== '' && Number.isFinite(Number(box.value))) slider.value = box.value;
        });
        control = {
          value: () => box.value.trim(),
          set: (text) => {
            box.value = text;
            if (Number.isFinite(Number(text))) slider.value = text;
          },
        };
      } else {
        const box = textBox(name, place, numbers.includes(name) ? 'numeric' : undefined);
        control = { value: () => box.value.trim(), set: (text) => { box.value = text; } };
      }
      controls.set(name, control);
    }
    const reset = document.createElement('button');
    reset.type = 'button';
    reset.id = 'settings-reset';
    reset.textContent = 'Reset to defaults';
    reset.addEventListener('click', () => {
      for (const [name, control] of controls) control.set(defaults[name]);
      changed();
    });
    container.after(reset);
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
    const ranges = zantrel.settingRanges();
    for (const [name, control] of controls) {
      const shown = name === 'start' ? `the scenario's (${zantrel.settingTexts(scenarioPairs).start})` : defaults[name];
      $note(name).textContent = `default ${shown}; ${ranges[name]}`;
      if (!kept.some(([n]) => n === name)) control.set(defaults[name]);
    }
  }
  const $note = (name) => document.getElementById(`setting-${name}-default`);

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
