// The page's messages: the module's through the one helper of every front end (control bytes
// and NUL escaped, long values cut), the page's bounds of what it keeps, saying why and what
// fits; and the page's own helper (page/address.js), which shows every character that is not seen
// (controls, bidirectional and other format characters, separators, odd spaces) as an escape,
// whatever the address held.
//
//   node --no-experimental-fetch web/tools/messages_test.js SITE_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const [siteDir] = process.argv.slice(2);
const { check, finish } = require('./checks');

const unseen = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}\p{Cs}\u00a0\u2000-\u200a\u3000\u3164\ufe0f]/u;

async function main() {
  const zantrel = await require(path.resolve(siteDir, 'zantrel.js'))();
  const few = [['scenario', 'C_Alt'], ['rounds', '3']];
  const cases = [
    ['a NUL', zantrel.seedMessage('5\0'),
      'seed must be a whole number from 0 to 18446744073709551615, not "5\\x00"'],
    ['a title sequence', zantrel.settingsMessage([['benefit', '2\x1b]0;x\x07']]),
      'setting benefit=2\\x1B]0;x\\x07: a decimal number'],
    ['a megabyte', zantrel.settingsMessage([['benefit', '9'.repeat(1000000)]]),
      `setting benefit=${'9'.repeat(192)}... (1000009 bytes) a decimal number`],
    ['runs', zantrel.studyMessage(few, '', '1\x1b[2J', '1'), 'not "1\\x1B[2J"'],
    ['a population too large for the page',
      zantrel.settingsMessage([['start', '1:200000'], ['sampling', 'direct']]),
      'setting agents=200000: the page runs at most 100000 agents'],
    ['rounds beyond the page', zantrel.settingsMessage([['rounds', '2147483647'], ['stop', 'none'], ['iterations', '1']]),
      'setting rounds=2147483647: the page runs at most 100000 rounds, as it keeps every round of the run'],
    ['agents times rounds beyond the page', zantrel.settingsMessage([['rounds', '2000'], ['start', '1:100000'], ['sampling', 'direct']]),
      'at most 100000000 agents times rounds (here 200000000), so 100000 agents run at most 1000 rounds'],
    ['many runs beyond the page', zantrel.studyMessage(few, '', '3000000', '1'),
      'runs: the page makes at most 100000 runs at a time (here 3000000 runs)'],
    ['a sweep beyond the page', zantrel.studyMessage(few, 'error=0,0.1,0.2', '40000', '1'),
      '(here 3 values x 40000 runs = 120000 runs)'],
    ['a start and a scenario, named as given', zantrel.settingsMessage([['start', 'C_Alt'], ['scenario', 'C_Alt']]),
      '(start=C_Alt and scenario=C_Alt)'],
  ];
  for (const [name, message, shown] of cases) {
    check(name, message.includes(shown), JSON.stringify(message.slice(0, 300)));
    check(`${name}: bounded`, message.length < 1000, String(message.length));
    check(`${name}: no control byte`, !/[\u0000-\u0009\u000b-\u001f\u007f]/.test(message),
      JSON.stringify(message.slice(0, 300)));
  }
  check('what the page keeps is taken up to its bounds', zantrel.settingsMessage([['rounds', '100000']]) === '' &&
    zantrel.settingsMessage([['rounds', '1000'], ['start', '1:100000'], ['sampling', 'direct']]) === '' &&
    zantrel.studyMessage(few, 'error=0,0.1', '50000', '1') === '');

  // What the module's classes refuse reaches the page's scripts as an Error with its message, not
  // as a bare number.
  const thrown = (make) => {
    try {
      make();
      return 'nothing thrown';
    } catch (error) {
      return error instanceof Error ? error.message : `${typeof error} ${error}`;
    }
  };
  const refusals = [
    ['many runs beyond the page', () => new zantrel.PageStudy(few, '', '3000000', '1'), 'runs: the page makes at most 100000 runs'],
    ['a run of a bad setting', () => new zantrel.PageSession([['benefit', 'x‮']], '1', () => true, 1, false),
      'setting benefit=x'],
    ['outcome bytes no run can have', () => {
      const study = new zantrel.PageStudy(few, '', '2', '1');
      try {
        study.add(0, new Uint8Array([1, 2, 3]));
      } finally {
        study.delete();
      }
    }, 'outcome'],
  ];
  for (const [name, make, says] of refusals) {
    const message = thrown(make);
    check(`${name}: an Error with the module's message`, message.includes(says), message);
  }

  // The page's own helper.
  const address = vm.runInNewContext(`${fs.readFileSync(path.join(siteDir, 'address.js'), 'utf8')}\nzantrelAddress`,
    { URLSearchParams });
  const texts = [
    // what is given, how the page shows it
    ['3\u202e1', '3\\u202E1'], ['a\u200bb', 'a\\u200Bb'], ['\u2066x\u2069', '\\u2066x\\u2069'], ['\ufeff1', '\\uFEFF1'],
    ['so\u00adft', 'so\\u00ADft'], ['tag\u{e0041}', 'tag\\U000E0041'], ['\u3164', '\\u3164'], ['1\u00a02', '1\\u00A02'],
    ['line\u2028next', 'line\\u2028next'], ['\u061c', '\\u061C'], ['\u200e\u200f', '\\u200E\\u200F'], ['\x1b[2J', '\\x1B[2J'],
    ['\ud800', '\\uD800'], ['\u2800', '\u2800'], ['é 😀 ✓ 5% I_Alt', 'é 😀 ✓ 5% I_Alt'], ['❤\ufe0f', '❤\\uFE0F'],
  ];
  const wrong = texts.filter(([given, shown]) => address.shown(given, Infinity) !== shown || unseen.test(address.shown(given)));
  check(`the page's helper escapes every unseen character and keeps the others (${texts.length} texts)`, wrong.length === 0,
    wrong.map(([given]) => `${JSON.stringify(given)} -> ${JSON.stringify(address.shown(given, Infinity))}`).join('; '));
  const long = address.shown(`${'\u202e'.repeat(30)}${'x'.repeat(100)}`);
  check('the helper cuts a long text after 40 characters and says how long it was', long.startsWith('\\u202E'.repeat(30)) &&
    long.endsWith('... (130 characters)'), long);
  const names = Array.from({ length: 500 }, (_, k) => `n${k}`);
  check('a list of 500 names shows five and how many more', address.listed(names) === '"n0", "n1", "n2", "n3", "n4" and 495 more' &&
    address.listed(['']) === '""' && address.listed(['a\u202eb']) === '"a\\u202Eb"', address.listed(names));
  finish();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
