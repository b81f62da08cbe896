// The address on the page: what keeps it from giving a run (a parameter without a name, one
// given more than once, one the page does not know, or a value the runner refuses), said at the
// top of the page with a way out, and what it gives put on the page. A message names only what
// the address gives, every character of it seen, and lists at most a few names.
'use strict';
// eslint-disable-next-line no-unused-vars
function zantrelPageAddress({ zantrel, setMessage, many, apply }) {
  const shown = (value) => zantrelAddress.shown(value);

  function problem(address = zantrelAddress.read(location.search)) {
    const module = zantrel();
    const drop = (label, test) => ({
      label,
      act: () => {
        history.replaceState(null, '', location.pathname + zantrelAddress.without(location.search, test));
        setMessage('');
        applyAddress();
      },
    });
    const nameless = new URLSearchParams(location.search).getAll('');
    if (nameless.length > 0) {
      const given = nameless.slice(0, 3).map((value) => `"=${shown(value)}"`).join(', ');
      return {
        text: `the address has ${nameless.length === 1 ? 'a parameter' : `${nameless.length} parameters`} without a name (${given}${nameless.length > 3 ? ', ...' : ''}): ` +
          'each parameter is NAME=VALUE, with a name such as scenario, rounds, seed or a setting\'s',
        actions: [drop(nameless.length === 1 ? 'Drop it' : 'Drop them', (n) => n === '')],
      };
    }
    if (address.repeated.length > 0) {
      const { name, values } = address.repeated[0];
      const listed = values.slice(0, 3).map((v) => `${shown(name)}=${shown(v)}`).join(' and ');
      return {
        text: `address parameter "${shown(name)}" is given ${values.length} times (${listed}${values.length > 3 ? ', ...' : ''}): give it once`,
        actions: [drop(`Keep the first (${shown(name)}=${shown(values[0])})`,
          (n, v, index) => index > 0 && address.repeated.some((r) => r.name === n))],
      };
    }
    if (address.unknown.length > 0) {
      const count = address.unknown.length;
      return {
        text: `unknown address parameter${count === 1 ? '' : 's'} ${zantrelAddress.listed(address.unknown)}: use scenario, rounds, seed, ` +
          `one of ${zantrelAddress.settingNames.join(', ')} or, for "Many runs", ${zantrelAddress.manyNames.join(', ')}`,
        actions: [drop(count === 1 ? `Drop "${shown(address.unknown[0])}"` : `Drop the ${count} unknown parameters`,
          (n) => address.unknown.includes(n))],
      };
    }
    if (address.seed !== null) {
      const message = address.seed === ''
        ? 'address parameter seed is empty: give a whole number from 0 to 18446744073709551615, or drop it to draw a new seed at each Start'
        : module.seedMessage(address.seed);
      if (message) return { text: message, actions: [drop('Drop the seed', (n) => n === 'seed')] };
    }
    const given = [];
    for (const name of ['scenario', 'rounds']) if (address[name] !== null) given.push([name, address[name]]);
    const pairs = [...given, ...address.settings];
    const message = module.settingsMessage(pairs);
    if (message) {
      // The settings the message names, each offered to drop, or else all of them.
      const named = pairs.filter(([name]) => message.includes(`${name}=`) || message.startsWith(`${name} `));
      const actions = named.slice(0, 3).map(([name, value]) => drop(`Drop ${name}=${shown(value)}`, (n) => n === name));
      if (actions.length === 0) {
        const names = pairs.map(([name]) => name);
        actions.push(drop('Drop the settings', (n) => names.includes(n)));
      }
      return { text: message, actions };
    }
    const set = address.many;
    if (Object.keys(set).length > 0) {
      const variables = module.studyVariableNames();
      const dropMany = drop('Drop the set-up of "Many runs"', (n) => zantrelAddress.manyNames.includes(n));
      if (set.vary !== undefined && set.vary !== '' && !variables.includes(set.vary)) {
        return {
          text: `address parameter vary=${shown(set.vary)}: use one of ${variables.join(', ')}, or drop it to make runs of the settings alone`,
          actions: [dropMany],
        };
      }
      if (set.over !== undefined && !set.vary) {
        return { text: `address parameter over=${shown(set.over)} needs vary=NAME: the setting it gives the values of`, actions: [dropMany] };
      }
      const vary = set.vary ? `${set.vary}=${set.over ?? ''}` : '';
      const fixed = pairs.filter(([n]) => n !== set.vary && !(set.vary === 'scenario' && n === 'start'));
      const refused = module.studyMessage(fixed, vary, set.runs ?? '20', set['first-seed'] ?? '1');
      if (refused) return { text: refused, actions: [dropMany] };
    }
    return null;
  }

  // The address preselects the choices, the seed, the settings and the set-up of "Many runs",
  // and says what it cannot use.
  function applyAddress() {
    const address = zantrelAddress.read(location.search);
    const found = problem(address);
    apply(address);
    if (found) setMessage(found.text, found.actions);
  }

  return { problem: () => problem(), apply: applyAddress, many };
}
