// The page's address and what it carries: scenario (item text or index), rounds, seed and the
// settings by the names `zantrel-cli run --set` takes, as in ?scenario=C_Alt&rounds=100&seed=42.
'use strict';
const zantrelAddress = {
  scenarioNames: ['C_Alt', '5% C_Alts', 'C/I_Alt', '5% I_Alt'],
  roundChoices: [50, 100, 300, 500],
  // The settings' names; the page takes the module's list (settingNames) once it is loaded, and
  // tools that read addresses without the module use this one.
  settingNames: ['agents', 'iterations', 'discount', 'benefit', 'selection', 'mutation', 'stop',
    'start', 'error', 'update', 'beta', 'sampling', 'observation', 'assessment_error'],

  // {scenario, rounds, seed, settings: [[name, value]...], unknown: [name...],
  //  repeated: [{name, values}]} from a query string. A parameter given more than once is
  // listed in `repeated` with every value, and its first value is the one read.
  read(search) {
    const parameters = new URLSearchParams(search);
    const read = { scenario: null, rounds: null, seed: null, settings: [], unknown: [], repeated: [] };
    const seen = new Map();
    for (const [name, value] of parameters) {
      if (seen.has(name)) {
        seen.get(name).push(value);
        continue;
      }
      seen.set(name, [value]);
      if (name === 'scenario' || name === 'rounds' || name === 'seed') {
        read[name] = value;
      } else if (this.settingNames.includes(name)) {
        read.settings.push([name, value]);
      } else {
        read.unknown.push(name);
      }
    }
    for (const [name, values] of seen) {
      if (values.length > 1) read.repeated.push({ name, values });
    }
    return read;
  },

  // The query string without the parameters that `drop(name, value, index)` picks (index: the
  // how-manieth of that name, from 0).
  without(search, drop) {
    const kept = new URLSearchParams();
    const counts = new Map();
    for (const [name, value] of new URLSearchParams(search)) {
      const index = counts.get(name) || 0;
      counts.set(name, index + 1);
      if (!drop(name, value, index)) kept.append(name, value);
    }
    const text = kept.toString();
    return text === '' ? '' : `?${text}`;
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

  // A value as a message may show it: control characters escaped, at most 40 characters.
  shown(value) {
    const escaped = [...value].map((ch) => {
      const code = ch.codePointAt(0);
      return code < 0x20 || code === 0x7f ? `\\x${code.toString(16).padStart(2, '0')}` : ch;
    }).join('');
    return escaped.length > 40 ? `${escaped.slice(0, 40)}... (${value.length} characters)` : escaped;
  },
};
