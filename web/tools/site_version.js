// Writes the page's service worker from its template: the site's files and a version, the
// SHA-256 of their names and bytes, so that the worker changes whenever the site does.
//
//   node web/tools/site_version.js TEMPLATE SITE_DIR FILE...
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

function writeServiceWorker(template, siteDir, names) {
  const files = [...names].sort();
  const hash = crypto.createHash('sha256');
  for (const file of files) {
    hash.update(`${file}\0`);
    hash.update(fs.readFileSync(path.join(siteDir, file)));
  }
  const version = hash.digest('hex').slice(0, 16);
  const text = fs.readFileSync(template, 'utf8')
    .replace('@VERSION@', version)
    .replace('@FILES@', JSON.stringify(files));
  const output = path.join(siteDir, 'service_worker.js');
  // Written only when it changes, so that a build that changed nothing changes nothing.
  if (!fs.existsSync(output) || fs.readFileSync(output, 'utf8') !== text) fs.writeFileSync(output, text);
  return version;
}

module.exports = { writeServiceWorker };

if (require.main === module) {
  const [template, siteDir, ...files] = process.argv.slice(2);
  writeServiceWorker(template, siteDir, files);
}
