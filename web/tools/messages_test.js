// The page's messages come from the module's checks through the one helper of every front end:
// control bytes and NUL escaped, long values cut, whatever the address held.
//
//   node --no-experimental-fetch web/tools/messages_test.js SITE_DIR
'use strict';
const path = require('path');

const [siteDir] = process.argv.slice(2);
const { check, finish } = require('./checks');

async function main() {
  const zantrel = await require(path.resolve(siteDir, 'zantrel.js'))();
  const cases = [
    ['a NUL', zantrel.seedMessage('5\0'),
      'seed must be a whole number from 0 to 18446744073709551615, not "5\\x00"'],
    ['a title sequence', zantrel.settingsMessage([['benefit', '2\x1b]0;x\x07']]),
      'setting benefit=2\\x1B]0;x\\x07: a decimal number'],
    ['a megabyte', zantrel.settingsMessage([['benefit', '9'.repeat(1000000)]]),
      `setting benefit=${'9'.repeat(192)}... (1000009 bytes) a decimal number`],
    ['runs', zantrel.manyRunsMessage('1\x1b[2J', '1'), 'not "1\\x1B[2J"'],
    ['a population too large for the page',
      zantrel.settingsMessage([['start', '1:200000'], ['sampling', 'direct']]),
      'setting agents=200000: the page runs at most 100000 agents'],
  ];
  for (const [name, message, shown] of cases) {
    check(name, message.includes(shown), JSON.stringify(message.slice(0, 300)));
    check(`${name}: bounded`, message.length < 1000, String(message.length));
    check(`${name}: no control byte`, !/[\u0000-\u0009\u000b-\u001f\u007f]/.test(message),
      JSON.stringify(message.slice(0, 300)));
  }
  finish();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
