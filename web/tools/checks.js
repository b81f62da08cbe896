// The checks of the page's test scripts: one line for each (quiet ones only when they fail), and
// an exit code of 1 when any failed.
'use strict';

const failures = [];

function check(name, ok, detail = '', { quiet = false } = {}) {
  if (!ok || !quiet) console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${ok || !detail ? '' : `: ${detail}`}`);
  if (!ok) failures.push(name);
}

// Ends the script; with a word for what was checked, a closing line says how it went.
function finish(what) {
  if (what) console.log(failures.length === 0 ? `all ${what} checks passed` : `${failures.length} failed`);
  process.exit(failures.length === 0 ? 0 : 1);
}

module.exports = { check, finish };
