// The static server against what it must not serve and what must not end it, on 127.0.0.1 only:
// a table of named requests (a symbolic link out of the folder, a FIFO, other methods, NUL bytes,
// bad escapes), a table of port errors, and a request fuzzer that mutates the saved requests in
// CORPUS_DIR and sends them raw, bounded in count and time.
//
//   node web/tools/static_server_test.js CORPUS_DIR [--requests N] [--seconds S] [--seed K]
'use strict';
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');
const { option: fuzzOption, generator } = require('./fuzz_inputs');

const args = process.argv.slice(2);
const corpusDir = args[0];
const option = (name, fallback) => fuzzOption(args, name, fallback);
const requestLimit = option('--requests', 400);
const secondsLimit = option('--seconds', 4);
const { random, pick } = generator(option('--seed', 1));
const serverScript = path.join(__dirname, 'static_server.js');
const { check: record, finish: finishChecks } = require('./checks');

// The fuzzer's checks show only when they fail.
const check = (name, ok, detail = '') => record(name, ok, detail, { quiet: name.startsWith('fuzz') });

// The site: the page, a link inside, links out of it, a FIFO, a folder, and a file beside it
// whose text must never be served.
function makeSite(scratch) {
  const site = path.join(scratch, 'site');
  fs.mkdirSync(path.join(site, 'sub'), { recursive: true });
  const files = { 'index.html': '<p>page</p>\n', 'app.wasm': 'wasm', 'sub/a.png': 'png' };
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(site, name), text);
  fs.writeFileSync(path.join(scratch, 'secret.txt'), 'SECRET outside the folder\n');
  fs.symlinkSync('index.html', path.join(site, 'inside.html'));
  fs.symlinkSync(path.join(scratch, 'secret.txt'), path.join(site, 'outside.txt'));
  fs.symlinkSync(scratch, path.join(site, 'updir'));
  fs.symlinkSync('/etc', path.join(site, 'etcdir'));
  spawnSync('mkfifo', [path.join(site, 'fifo')]);
  return { site, texts: new Set(Object.values(files)) };
}

function freePort() {
  return new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// The server as `make serve` starts it, once it says it serves.
async function startServer(site) {
  const port = await freePort();
  const child = spawn(process.execPath, [serverScript, site, String(port)], { stdio: ['ignore', 'pipe', 'pipe'] });
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  child.stderrText = '';
  child.stderr.on('data', (data) => { child.stderrText += data; });
  await new Promise((resolve, reject) => {
    child.stdout.once('data', resolve);
    child.exited.then(() => reject(new Error(`the server did not start: ${child.stderrText}`)));
  });
  return { child, port };
}

// One raw request; its status, headers and body once the answer is complete, or {status: 0}
// when the connection closed without an answer. A request that the server still waits on (cut
// short by the fuzzer) is ended from this side after a moment; a whole request is not, since a
// server that is slow under load would then close before it answers. Fails after ten seconds:
// the server must answer or close every connection.
function send(port, bytes, { whole = false } = {}) {
  return new Promise((resolve) => {
    const chunks = [];
    const socket = net.connect(port, '127.0.0.1');
    let done = false;
    const finish = (answer) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      clearTimeout(ending);
      socket.destroy();
      resolve(answer);
    };
    const parse = () => {
      const text = Buffer.concat(chunks).toString('latin1');
      const match = /^HTTP\/1\.1 (\d{3})/.exec(text);
      const split = text.indexOf('\r\n\r\n');
      return {
        status: match ? Number(match[1]) : 0,
        head: split >= 0 ? text.slice(0, split) : text,
        body: split >= 0 ? text.slice(split + 4) : '',
      };
    };
    const timer = setTimeout(() => finish({ status: -1, head: '', body: '' }), 10000);
    const ending = whole ? undefined : setTimeout(() => socket.end(), 100);
    socket.on('data', (data) => {
      chunks.push(data);
      const answer = parse();
      const length = /\r\ncontent-length: (\d+)/i.exec(answer.head);
      const head = bytes.toString('latin1').startsWith('HEAD ');
      if (answer.status && length && (head || answer.body.length >= Number(length[1]))) {
        finish(answer);
      }
    });
    socket.on('error', () => {});
    socket.on('close', () => finish(parse()));
    socket.write(bytes);
  });
}

const request = (method, target) => `${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`;
const header = (answer, name) => {
  const match = new RegExp(`\\r\\n${name}: ([^\\r]*)`, 'i').exec(answer.head || '');
  return match ? match[1] : null;
};

async function namedRequests(port) {
  const cases = [
    ['the page', 'GET', '/', 200, '<p>page</p>\n'],
    ['a file by name', 'GET', '/index.html', 200, '<p>page</p>\n'],
    ['HEAD: the headers only', 'HEAD', '/index.html', 200, ''],
    ['a link inside the folder', 'GET', '/inside.html', 200, '<p>page</p>\n'],
    ['a NUL byte', 'GET', '/%00', 400],
    ['a NUL byte before an extension', 'GET', '/index.html%00.png', 400],
    ['a cut escape', 'GET', '/%', 400],
    ['a bad escape', 'GET', '/%zz', 400],
    ['a bad UTF-8 escape', 'GET', '/%E0%A4%A', 400],
    ['a link to a file outside', 'GET', '/outside.txt', 403],
    ['a link to the folder above', 'GET', '/updir/secret.txt', 403],
    ['a link to /etc', 'GET', '/etcdir/passwd', 403],
    ['dot segments', 'GET', '/../secret.txt', 404],
    ['escaped dot segments', 'GET', '/..%2fsecret.txt', 403],
    ['a folder', 'GET', '/sub', 403],
    ['a folder without its index', 'GET', '/sub/', 404],
    ['a file that is not there', 'GET', '/none.js', 404],
    ['below a file', 'GET', '/index.html/x', 404],
    ['a FIFO without a writer', 'GET', '/fifo', 403],
    ['POST', 'POST', '/index.html', 405],
    ['PUT', 'PUT', '/index.html', 405],
    ['DELETE', 'DELETE', '/index.html', 405],
    ['OPTIONS', 'OPTIONS', '*', 405],
    ['CONNECT, a tunnel', 'CONNECT', '127.0.0.1:443', 405],
  ];
  for (const [label, method, target, status, body] of cases) {
    const answer = await send(port, request(method, target), { whole: true });
    const problems = [];
    if (answer.status !== status) problems.push(`status ${answer.status}, not ${status}`);
    if (body !== undefined && answer.body !== body) problems.push(`body ${JSON.stringify(answer.body)}`);
    if (answer.body.includes('SECRET') || answer.body.includes('root:')) problems.push('served a file from outside');
    if (header(answer, 'X-Content-Type-Options') !== 'nosniff') problems.push('no nosniff');
    if (status === 405 && header(answer, 'Allow') !== 'GET, HEAD') problems.push(`Allow ${header(answer, 'Allow')}`);
    if (status === 200 && header(answer, 'Content-Length') !== '12') problems.push(`length ${header(answer, 'Content-Length')}`);
    check(`${label}: ${method} ${target} gives ${status}`, problems.length === 0, problems.join('; '));
  }
  // Four at once for the FIFO, which held the old server for good.
  const fifo = await Promise.all([1, 2, 3, 4].map(() => send(port, request('GET', '/fifo'), { whole: true })));
  check('four requests for the FIFO at once are answered', fifo.every((a) => a.status === 403),
    fifo.map((a) => a.status).join(' '));
}

// Mutations of a saved request: bytes replaced, inserted, removed, repeated, from an alphabet
// of what addresses and the HTTP parser treat specially.
const specials = ['%', '%00', '%2e', '%2f', '%5c', '%E0%A4%A', '%C0%AE', '\0', '/', '.', '..', '\\', '?', '#', ' ',
  '\r\n', '\t', '\u00e9', '\xff', '~', '*', 'etcdir', 'fifo', 'outside.txt', 'updir', 'sub', 'index.html'];
const methods = ['GET', 'HEAD', 'POST', 'PUT', 'DELETE', 'OPTIONS', 'PATCH', 'TRACE', 'CONNECT', 'get', 'G\0T', ''];
function mutate(text) {
  let out = text;
  const steps = 1 + Math.floor(random() * 4);
  for (let k = 0; k < steps; ++k) {
    const at = Math.floor(random() * (out.length + 1));
    const choice = random();
    if (choice < 0.35) out = out.slice(0, at) + pick(specials) + out.slice(at);
    else if (choice < 0.55) out = out.slice(0, at) + String.fromCharCode(Math.floor(random() * 256)) + out.slice(at + 1);
    else if (choice < 0.7) out = out.slice(0, at) + out.slice(at + 1 + Math.floor(random() * 8));
    else if (choice < 0.8) out = out.slice(0, at) + pick(specials).repeat(1 + Math.floor(random() * 64)) + out.slice(at);
    else out = out.replace(/^[^ ]*/, pick(methods));
  }
  return out;
}

async function fuzz(port, texts) {
  const seeds = fs.readdirSync(corpusDir).sort().map((name) => fs.readFileSync(path.join(corpusDir, name), 'latin1'));
  const deadline = Date.now() + secondsLimit * 1000;
  const allowed = new Set([200, 400, 403, 404, 405]);
  let sent = 0;
  let bad = 0;
  for (const bytes of seeds) {
    if (!allowed.has((await send(port, Buffer.from(bytes, 'latin1'))).status)) bad += 1;
    sent += 1;
  }
  // A few at a time, as a browser sends them.
  while (sent < requestLimit && Date.now() < deadline) {
    const batch = Array.from({ length: 16 }, () => mutate(pick(seeds)));
    const answers = await Promise.all(batch.map((bytes) => send(port, Buffer.from(bytes, 'latin1'))));
    answers.forEach((answer, k) => {
      // A parser error may close the connection once the 400 is out; nothing else is allowed,
      // and whatever comes with 200 is a file of the folder.
      const ok = (allowed.has(answer.status) || answer.status === 0) &&
        (answer.status !== 200 || answer.body === '' || texts.has(answer.body)) &&
        !answer.body.includes('SECRET');
      if (!ok) {
        bad += 1;
        if (bad <= 5) check(`fuzz: ${JSON.stringify(batch[k])}`, false, `status ${answer.status}, body ${JSON.stringify(answer.body.slice(0, 80))}`);
      }
    });
    sent += batch.length;
  }
  check(`${sent} fuzzed requests (seed ${option('--seed', 1)}) answered 200/400/403/404/405 or closed after a parse error`, bad === 0,
    `${bad} not`);
}

async function portErrors(site) {
  const busy = net.createServer();
  await new Promise((resolve) => busy.listen(0, '127.0.0.1', resolve));
  const busyPort = String(busy.address().port);
  const cases = [
    ['an empty port', '', 2, 'bad port ""'],
    ['a word', 'abc', 2, 'bad port "abc"'],
    ['port 0 (a random port)', '0', 2, 'bad port "0"'],
    ['past the largest', '65536', 2, 'bad port "65536"'],
    ['negative', '-1', 2, 'bad port "-1"'],
    ['a fraction', '80.5', 2, 'bad port "80.5"'],
    ['a busy port', busyPort, 1, `cannot listen on 127.0.0.1:${busyPort}: it is in use`],
  ];
  for (const [label, port, code, message] of cases) {
    const result = spawnSync(process.execPath, [serverScript, site, port], { encoding: 'utf8', timeout: 10000 });
    const lines = result.stderr.split('\n').filter((line) => line !== '');
    check(`${label}: one line, exit ${code}`, result.status === code && lines.length === 1 &&
      lines[0].includes(message) && result.stdout === '',
    `exit ${result.status}, stderr ${JSON.stringify(result.stderr)}, stdout ${JSON.stringify(result.stdout)}`);
  }
  busy.close();
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zantrel-server-'));
  const { site, texts } = makeSite(scratch);
  const { child, port } = await startServer(site);
  try {
    await namedRequests(port);
    await fuzz(port, texts);
    const still = await send(port, request('GET', '/'), { whole: true });
    const ended = await Promise.race([child.exited, new Promise((resolve) => setTimeout(() => resolve(null), 100))]);
    check('the server still serves after every request', ended === null && still.status === 200,
      ended ? `it ended: ${JSON.stringify(ended)} ${child.stderrText}` : `status ${still.status}`);
    await portErrors(site);
  } finally {
    child.kill();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  finishChecks('server');
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
