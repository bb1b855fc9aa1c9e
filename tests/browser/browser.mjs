// What the page tests need around a browser: the page's folder served from
// 127.0.0.1 by a plain static server, Debian's chromium started headless and
// driven over its DevTools protocol (on a pipe: no port to find or race
// for), PNG files read, and particles-sim run. No module from outside node.
import { spawn, execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { inflateSync } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
};

// Serves `folder` on 127.0.0.1 at a free port; `requests` lists every path
// asked for.
export async function serve(folder) {
  const requests = [];
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    requests.push(path);
    const file = normalize(join(folder, path === '/' ? 'index.html' : path));
    let body;
    try {
      if (!file.startsWith(normalize(folder + '/'))) throw new Error('outside');
      body = readFileSync(file);
    } catch {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(body);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { origin: `http://127.0.0.1:${server.address().port}`, requests, close: () => server.close() };
}

// A headless chromium with one page, driven over the protocol's pipe
// (fd 3 it reads, fd 4 it writes, messages ending in a NUL byte).
export async function launch(chromium, { width = 1024, height = 768 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'particles-chromium-'));
  const args = ['--headless', '--remote-debugging-pipe', '--no-first-run', '--no-default-browser-check',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--mute-audio',
    '--force-color-profile=srgb', '--force-device-scale-factor=1', '--hide-scrollbars', `--user-data-dir=${profile}`,
    `--window-size=${width},${height}`, 'about:blank'];
  // Root (the test command in CI) has no sandbox to give.
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  const child = spawn(chromium, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log = (log + d).slice(-20000); });
  const out = child.stdio[3], input = child.stdio[4];
  let nextId = 1, pending = new Map(), listeners = [], buffered = '';
  input.on('data', (chunk) => {
    buffered += chunk.toString('utf8');
    let end;
    while ((end = buffered.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (message.id && pending.has(message.id)) {
        const { ok, fail, method } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) fail(new Error(`${method}: ${message.error.message}`));
        else ok(message.result);
      } else if (message.method) {
        for (const l of listeners) l(message);
      }
    }
  });
  const gone = new Promise((ok) => child.on('exit', ok));
  const send = (method, params = {}, sessionId) => new Promise((ok, fail) => {
    const id = nextId++;
    pending.set(id, { ok, fail, method });
    out.write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + '\0');
  });
  const targets = await send('Target.getTargets');
  const page = targets.targetInfos.find((t) => t.type === 'page');
  const { sessionId } = await send('Target.attachToTarget', { targetId: page.targetId, flatten: true });
  const browser = {
    pid: child.pid,
    send: (method, params) => send(method, params, sessionId),
    sendBrowser: (method, params) => send(method, params),
    on: (listener) => listeners.push(listener),
    log: () => log,
    async close() {
      try { await send('Browser.close'); } catch { /* already gone */ }
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await gone;
      clearTimeout(timer);
      rmSync(profile, { recursive: true, force: true });
    },
  };
  await browser.send('Page.enable');
  await browser.send('Runtime.enable');
  await browser.send('Network.enable');
  return browser;
}

// The value of an expression in the page (awaited when it is a promise).
export async function evaluate(browser, expression) {
  const r = await browser.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
  if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
  return r.result.value;
}

// Waits until the expression is true, polling, for at most `seconds`.
export async function waitFor(browser, expression, seconds, what) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    if (await evaluate(browser, expression)) return;
    if (Date.now() > end) throw new Error(`waited ${seconds} s for ${what || expression}`);
    await new Promise((ok) => setTimeout(ok, 50));
  }
}

// An RGB picture: width, height and 3 bytes a pixel, rows top-down.
export function readPng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let at = 8, width = 0, height = 0, type = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at), kind = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) throw new Error('a PNG of another kind');
    } else if (kind === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const channels = type === 6 ? 4 : 3, stride = width * channels;
  const raw = inflateSync(Buffer.concat(data));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = rows.subarray(y * stride, (y + 1) * stride), up = y ? rows.subarray((y - 1) * stride, y * stride) : null;
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0, b = up ? up[i] : 0, c = up && i >= channels ? up[i - channels] : 0;
      let v = src[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = v & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) rows.copy(rgb, i * 3, i * channels, i * channels + 3);
  return { width, height, rgb };
}

// particles-sim's picture after these arguments.
export function simPicture(sim, args) {
  const dir = mkdtempSync(join(tmpdir(), 'particles-sim-'));
  try {
    const file = join(dir, 'picture.png');
    execFileSync(sim, [...args, '--png', file], { stdio: ['ignore', 'ignore', 'inherit'] });
    return readPng(readFileSync(file));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The picture `zoom` times as large, each pixel repeated.
export function zoomed(picture, zoom) {
  const width = picture.width * zoom, height = picture.height * zoom, rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) picture.rgb.copy(rgb, (y * width + x) * 3, (((y / zoom) | 0) * picture.width + ((x / zoom) | 0)) * 3,
      (((y / zoom) | 0) * picture.width + ((x / zoom) | 0)) * 3 + 3);
  return { width, height, rgb };
}

// Where two pictures first differ, or '' when they are the same.
export function difference(want, got) {
  if (want.width !== got.width || want.height !== got.height)
    return `size ${got.width}x${got.height}, not ${want.width}x${want.height}`;
  let count = 0, first = -1;
  for (let i = 0; i < want.width * want.height; ++i) {
    if (want.rgb[3 * i] !== got.rgb[3 * i] || want.rgb[3 * i + 1] !== got.rgb[3 * i + 1] || want.rgb[3 * i + 2] !== got.rgb[3 * i + 2]) {
      if (first < 0) first = i;
      ++count;
    }
  }
  if (!count) return '';
  const x = first % want.width, y = (first / want.width) | 0, at = 3 * first;
  return `${count} pixels differ, the first at ${x},${y}: ${[...got.rgb.subarray(at, at + 3)]} instead of ${[...want.rgb.subarray(at, at + 3)]}`;
}
