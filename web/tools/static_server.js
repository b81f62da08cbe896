// A static server for the page's folder on 127.0.0.1, for `make serve` and the browser tests.
// It serves GET and HEAD of regular files whose real path (symbolic links followed) lies inside
// the folder, and answers everything else with an error status: 400 for an address it cannot
// read (a bad escape, a NUL byte), 403 for what lies outside the folder or is no regular file (a
// directory, a FIFO, a device), 404 for what is not there, 405 for other methods. No request ends
// it. .wasm goes out as application/wasm, which the browser's streaming compile needs.
//
//   node web/tools/static_server.js SITE_DIR [PORT]     (PORT 1..65535, default 8000)
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const { pipeline } = require('stream');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
  '.cff': 'text/plain; charset=utf-8',
};
const reasons = {
  400: 'bad address',
  403: 'not served',
  404: 'not found',
  405: 'only GET and HEAD',
  500: 'server error',
};

function refuse(response, status) {
  const headers = { 'Content-Type': 'text/plain; charset=utf-8', 'X-Content-Type-Options': 'nosniff' };
  if (status === 405) headers.Allow = 'GET, HEAD';
  response.writeHead(status, headers).end(`${reasons[status]}\n`);
}

// The file an address names under `root`, or the status that refuses it.
function fileOf(root, url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch {
    return { status: 400 };
  }
  if (name.includes('\0')) return { status: 400 };
  const file = path.resolve(root, '.' + (name.endsWith('/') ? name + 'index.html' : name));
  if (file !== root && !file.startsWith(root + path.sep)) return { status: 403 };
  return { file };
}

function inside(root, file) {
  return file.startsWith(root + path.sep);
}

// Opened without blocking, so that a FIFO without a writer cannot hold the server, and checked
// on the open descriptor, so that what is served is what was checked.
async function serveFile(root, file, request, response) {
  let real;
  try {
    real = await fs.promises.realpath(file);
  } catch (error) {
    refuse(response, error.code === 'ENOENT' || error.code === 'ENOTDIR' ? 404 : 403);
    return;
  }
  if (!inside(root, real)) {
    refuse(response, 403);
    return;
  }
  let handle;
  try {
    handle = await fs.promises.open(real, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
  } catch (error) {
    refuse(response, error.code === 'ENOENT' ? 404 : 403);
    return;
  }
  let streaming = false;
  try {
    const stat = await handle.stat();
    if (!stat.isFile()) {
      refuse(response, 403);
      return;
    }
    response.writeHead(200, {
      'Content-Type': types[path.extname(real)] || 'application/octet-stream',
      'Content-Length': stat.size,
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
    });
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    streaming = true;
    // The file's bytes as they were when it was checked; a reader that goes away ends the stream.
    pipeline(handle.createReadStream({ start: 0, end: Math.max(stat.size - 1, 0) }), response, () => {});
  } finally {
    if (!streaming) await handle.close().catch(() => {});
  }
}

function serve(siteDir, port = 0) {
  const root = fs.realpathSync(path.resolve(siteDir));
  const failed = (response) => {
    if (!response.headersSent) refuse(response, 500);
    else response.destroy();
  };
  const server = http.createServer((request, response) => {
    try {
      if (request.method !== 'GET' && request.method !== 'HEAD') {
        refuse(response, 405);
        return;
      }
      const { file, status } = fileOf(root, request.url);
      if (status) {
        refuse(response, status);
        return;
      }
      serveFile(root, file, request, response).catch(() => failed(response));
    } catch {
      failed(response);
    }
  });
  // CONNECT asks for a tunnel, which Node hands over as the bare connection: it is answered with
  // the 405 of every other method, then closed.
  server.on('connect', (request, socket) => {
    socket.on('error', () => {});
    const body = `${reasons[405]}\n`;
    socket.end('HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, HEAD\r\n' +
      'Content-Type: text/plain; charset=utf-8\r\nX-Content-Type-Options: nosniff\r\n' +
      `Content-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`);
  });
  // A request the HTTP parser cannot read gets 400, as Node answers it by default; a connection
  // that breaks off is simply dropped.
  server.on('clientError', (error, socket) => {
    if (socket.writable && error.code !== 'ECONNRESET') {
      socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\nX-Content-Type-Options: nosniff\r\n\r\n');
    } else {
      socket.destroy();
    }
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

// The port as given: a whole number from 1 to 65535, or the reason it is not one.
function portProblem(text) {
  if (!/^[0-9]{1,5}$/.test(text) || Number(text) < 1 || Number(text) > 65535) {
    return `bad port "${text}": give a whole number from 1 to 65535`;
  }
  return null;
}

module.exports = { serve, portProblem };

if (require.main === module) {
  const [siteDir, port = '8000'] = process.argv.slice(2);
  const fail = (message, code) => {
    console.error(`static_server: ${message}`);
    process.exit(code);
  };
  if (!siteDir || !fs.existsSync(path.join(siteDir, 'index.html'))) {
    fail(`no page in "${siteDir || ''}": build it with make web`, 2);
  }
  const problem = portProblem(port);
  if (problem) fail(problem, 2);
  serve(siteDir, Number(port)).then(
    ({ url }) => console.log(`serving ${siteDir} at ${url} (Ctrl+C ends)`),
    (error) => {
      const why = { EADDRINUSE: 'it is in use', EACCES: 'permission denied' }[error.code] || error.message;
      fail(`cannot listen on 127.0.0.1:${port}: ${why}`, 1);
    });
}
