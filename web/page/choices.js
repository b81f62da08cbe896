// The window's two choices, "Strategies" and "Rounds", as radio buttons (the arrow keys move
// within a group, Tab between the groups), each label the target of its button; a round limit
// from the address that is not one of the window's four becomes a fifth.
'use strict';
// eslint-disable-next-line no-unused-vars
function zantrelChoices(changed) {
  function add(fieldset, name, values) {
    for (const value of values) {
      const label = document.createElement('label');
      label.className = 'check';
      const input = document.createElement('input');
      input.type = 'radio';
      input.name = name;
      input.value = value;
      input.id = `${name}-${fieldset.querySelectorAll('input').length}`;
      input.addEventListener('change', changed);
      label.append(input, ` ${value}`);
      fieldset.append(label);
    }
  }
  add(document.getElementById('strategies'), 'scenario', zantrelAddress.scenarioNames);
  add(document.getElementById('rounds'), 'rounds', zantrelAddress.roundChoices.map(String));

  function choose(name, value) {
    let input = [...document.getElementsByName(name)].find((i) => i.value === value);
    if (!input && name === 'rounds') {
      add(document.getElementById('rounds'), 'rounds', [value]);
      input = [...document.getElementsByName(name)].find((i) => i.value === value);
    }
    if (input) input.checked = true;
    return Boolean(input);
  }
  const chosen = (name) => {
    const input = document.querySelector(`input[name="${name}"]:checked`);
    return input ? input.value : null;
  };
  return { choose, chosen };
}
