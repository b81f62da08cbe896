// The page's address and what it carries: scenario (item text or index), rounds, seed and the
// settings by the names `zantrel-cli run --set` takes, as in ?scenario=C_Alt&rounds=100&seed=42.
'use strict';
const zantrelAddress = {
  settingNames: ['agents', 'iterations', 'discount', 'benefit', 'selection', 'mutation', 'stop',
    'start', 'error', 'update'],
  scenarioNames: ['C_Alt', '5% C_Alts', 'C/I_Alt', '5% I_Alt'],
  roundChoices: [50, 100, 300, 500],

  // {scenario, rounds, seed, settings: [[name, value]...], unknown: [name...]} from a query string.
  read(search) {
    const parameters = new URLSearchParams(search);
    const read = { scenario: null, rounds: null, seed: null, settings: [], unknown: [] };
    for (const [name, value] of parameters) {
      if (name === 'scenario' || name === 'rounds' || name === 'seed') {
        read[name] = value;
      } else if (this.settingNames.includes(name)) {
        read.settings.push([name, value]);
      } else {
        read.unknown.push(name);
      }
    }
    return read;
  },

  // The query string of a run, so that a link replays it.
  write(scenario, rounds, seed, settings) {
    const parameters = new URLSearchParams();
    if (scenario !== null) parameters.set('scenario', scenario);
    parameters.set('rounds', rounds);
    if (seed) parameters.set('seed', seed);
    for (const [name, value] of settings) parameters.set(name, value);
    return '?' + parameters.toString();
  },
};
