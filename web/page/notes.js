// The notes on the groups and the stop rules: the table of agents per group that screen readers
// follow, the groups in "About this model", each by name beside its colour, and the stop rules in
// the words "What happened" uses.
'use strict';
// eslint-disable-next-line no-unused-vars
const zantrelNotes = (() => {
  const $ = (id) => document.getElementById(id);
  function buildCountsTable(zantrel) {
    const body = $('counts-body');
    for (let g = 1; g <= 9; ++g) {
      const row = document.createElement('tr');
      const swatch = document.createElement('td');
      swatch.className = 'swatch';
      swatch.dataset.group = String(g);
      const name = document.createElement('th');
      name.scope = 'row';
      name.textContent = zantrel.groupName(g);
      const count = document.createElement('td');
      count.id = `count-${g}`;
      row.append(swatch, name, count);
      body.append(row);
    }
  }

  // The groups in "About this model", each by name beside its colour.
  function describeGroups(zantrel) {
    const list = $('about-groups');
    const says = [
      'gives nothing',
      ...[1, 2, 3, 4].map((k) => `the contribution family: gives ${(2.5 * k).toFixed(1)} to agents that gave enough themselves in the iteration before; variant 1 asks nothing of them, variant 5 asks that they gave all 10.0`),
      ...[1, 2, 3, 4].map((k) => `the image family: gives ${(2.5 * k).toFixed(1)} to agents with standing (agents that gave enough, to agents that themselves deserved it); variant 1 asks no standing, variant 5 the highest`),
    ];
    for (let g = 1; g <= 9; ++g) {
      const item = document.createElement('li');
      const swatch = document.createElement('span');
      swatch.className = 'swatch';
      swatch.dataset.group = String(g);
      const name = document.createElement('strong');
      name.textContent = zantrel.groupName(g);
      item.append(swatch, name, `: ${says[g - 1]}.`);
      list.append(item);
    }
  }

  function colorSwatches(colors) {
    for (const swatch of document.querySelectorAll('.swatch[data-group]')) {
      swatch.style.background = colors[Number(swatch.dataset.group)];
    }
  }

  // The stop rules in "About this model", in the words "What happened" uses.
  function describeStopRules(zantrel) {
    const list = $('about-stops');
    for (const rule of [...zantrel.settingChoices().stop, 'round-limit']) {
      const item = document.createElement('li');
      const name = document.createElement('strong');
      name.textContent = rule;
      const words = zantrel.stopWords([['rounds', '50']], rule).replace('of 50 rounds ', '');
      item.append(name, `: ${words}.`);
      list.append(item);
    }
  }

  return {
    build(zantrel) {
      buildCountsTable(zantrel);
      describeGroups(zantrel);
      describeStopRules(zantrel);
    },
    colorSwatches,
  };
})();
