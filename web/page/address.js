// The page's address and what it carries: scenario (item text or index), rounds, seed and the
// settings by the names `zantrel-cli run --set` takes, as in ?scenario=C_Alt&rounds=100&seed=42,
// and the set-up of "Many runs": runs, first-seed, vary and over.
'use strict';
const zantrelAddress = {
  scenarioNames: ['C_Alt', '5% C_Alts', 'C/I_Alt', '5% I_Alt'],
  roundChoices: [50, 100, 300, 500],
  // The settings' names; the page takes the module's list (settingNames) once it is loaded, and
  // tools that read addresses without the module use this one.
  settingNames: ['agents', 'iterations', 'discount', 'benefit', 'selection', 'mutation', 'stop',
    'start', 'error', 'update', 'beta', 'sampling', 'observation', 'assessment_error'],
  // "Many runs": how many, from which seed, and the setting varied over which values.
  manyNames: ['runs', 'first-seed', 'vary', 'over'],
  // The most names a message lists before it says how many more there are.
  listedNames: 5,

  // {scenario, rounds, seed, settings: [[name, value]...], many: {name: value}, unknown:
  // [name...], repeated: [{name, values}]} from a query string. A parameter given more than once
  // is listed in `repeated` with every value, and its first value is the one read.
  read(search) {
    const parameters = new URLSearchParams(search);
    const read = {
      scenario: null, rounds: null, seed: null, settings: [], many: {}, unknown: [], repeated: [],
    };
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
      } else if (this.manyNames.includes(name)) {
        read.many[name] = value;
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

  // The query string of a run, and of the set-up of "Many runs" where it differs from the
  // page's own, so that a link replays it.
  write(scenario, rounds, seed, settings, many = []) {
    const parameters = new URLSearchParams();
    if (scenario !== null) parameters.set('scenario', scenario);
    parameters.set('rounds', rounds);
    if (seed) parameters.set('seed', seed);
    for (const [name, value] of settings) parameters.set(name, value);
    for (const [name, value] of many) parameters.set(name, value);
    return '?' + parameters.toString();
  },

  // A text as a message may show it: characters that are not seen or that change how the text
  // around them reads (control characters, the marks and embeddings of bidirectional text, zero-
  // width and other format characters, separators of lines and paragraphs, spaces other than the
  // space, variation selectors, fillers, unpaired surrogates, unassigned code points) as escapes,
  // so that a message reads as written (\xNN below 0x80, \uNNNN and \UNNNNNNNN beyond, as the
  // module's messages write them); at most `limit` characters of a long one.
  shown(value, limit = 40) {
    const unseen = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}\p{Cs}\p{Cn}\p{Zs}\u034f\u115f\u1160\u17b4\u17b5\u180b-\u180f\u3164\ufe00-\ufe0f\uffa0\u{e0100}-\u{e01ef}]/u;
    const escape = (ch) => {
      const code = ch.codePointAt(0);
      if (ch === ' ') return ch;
      if (code < 0x80) return `\\x${code.toString(16).toUpperCase().padStart(2, '0')}`;
      if (code < 0x10000) return `\\u${code.toString(16).toUpperCase().padStart(4, '0')}`;
      return `\\U${code.toString(16).toUpperCase().padStart(8, '0')}`;
    };
    const characters = [...value];
    const escaped = characters.map((ch) => (unseen.test(ch) ? escape(ch) : ch));
    const cut = escaped.slice(0, limit).join('');
    return characters.length > limit ? `${cut}... (${characters.length} characters)` : cut;
  },

  // A whole message as the page shows it: every unseen character escaped, nothing cut (the
  // module's messages are bounded already, and what they quote it has cut).
  message(text) {
    return this.shown(text, Infinity);
  },

  // Names as a message lists them: each quoted and escaped (an empty one shows as ""), the first
  // few, then how many more.
  listed(names) {
    const quoted = names.slice(0, this.listedNames).map((name) => `"${this.shown(name)}"`);
    const more = names.length - quoted.length;
    return more > 0 ? `${quoted.join(', ')} and ${more} more` : quoted.join(', ');
  },
};
