// The web page in a real browser: headless chromium on the page served from
// 127.0.0.1. Its canvas holds, pixel for pixel, the picture particles-sim
// draws for the same seed and settings; the browser's zoom repeats pixels;
// the Options form drives it as the dialog drives the program; a drag moves
// it; fps caps its pace; a bad parameter shows its line; nothing is loaded
// from elsewhere.
//
//   node page_test.mjs --chromium PATH --sim PATH --page FOLDER --zip FILE CASE...
//
// Each case runs in a browser of its own and prints one line; the exit
// status is 1 when any failed.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, realpathSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { difference, evaluate, launch, readPng, serve, simPicture, waitFor, zoomed } from './browser.mjs';

const args = process.argv.slice(2);
const option = (name) => {
  const i = args.indexOf(name);
  if (i < 0 || i + 1 >= args.length) throw new Error(`${name} is needed`);
  return args.splice(i, 2)[1];
};
const chromium = option('--chromium'), sim = option('--sim'), folder = option('--page'), zip = option('--zip');

// The canvas's pixels, as RGB.
async function canvasPicture(browser) {
  const p = await evaluate(browser, `(() => {
    const c = document.getElementById('picture');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return { width: c.width, height: c.height, rgb: btoa(s) };
  })()`);
  return { width: p.width, height: p.height, rgb: Buffer.from(p.rgb, 'base64') };
}

// What the page shows where the canvas is, as the screen shows it.
async function shownPicture(browser) {
  const box = await evaluate(browser, `(() => { const r = document.getElementById('picture').getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height }; })()`);
  const shot = await browser.send('Page.captureScreenshot', { format: 'png', clip: { ...box, scale: 1 } });
  return readPng(Buffer.from(shot.data, 'base64'));
}

async function viewport(browser) {
  return evaluate(browser, '[document.documentElement.clientWidth, document.documentElement.clientHeight]');
}

function expectSame(want, got, what) {
  const d = difference(want, got);
  if (d) throw new Error(`${what}: ${d}`);
}

// Clicks at the middle of the element the selector finds, with the mouse.
async function clickOn(browser, selector, button = 'left') {
  const c = await evaluate(browser, `(() => { const e = document.querySelector(${JSON.stringify(selector)});
    if (!e) return null; e.scrollIntoView({ block: 'nearest' }); const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
  if (!c) throw new Error(`nothing on the page is ${selector}`);
  for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased'])
    await browser.send('Input.dispatchMouseEvent', { type, x: c[0], y: c[1], button: type === 'mouseMoved' ? 'none' : button, clickCount: 1 });
}

async function key(browser, name, code) {
  for (const type of ['rawKeyDown', 'keyUp'])
    await browser.send('Input.dispatchKeyEvent', { type, key: name, code, windowsVirtualKeyCode: code === 'ArrowDown' ? 40 : 27 });
}

const stopped = (frames) => `window.particles && particles.stopped && particles.frames === ${frames}`;

async function run(browser, frames) {
  await evaluate(browser, `particles.run(${frames})`);
}

const CASES = {
  // The defaults with a seed, centred on the page.
  async defaults(b, page) {
    await b.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
    await page('?seed=1a2b&frames=150');
    await waitFor(b, stopped(150), 30);
    const [w, h] = await viewport(b);
    expectSame(simPicture(sim, ['--seed', '1a2b', '--frames', '150', '--screen', `${w}x${h}`]), await canvasPicture(b), 'canvas');
    const left = await evaluate(b, `document.getElementById('picture').getBoundingClientRect().left`);
    if (left !== Math.floor((w - 400) / 2)) throw new Error(`the picture's left edge is at ${left}, not centred`);
    // A left drag moves the picture with the pointer, and only that.
    const box = () => evaluate(b, `(() => { const r = document.getElementById('picture').getBoundingClientRect();
      return [r.left, r.top]; })()`);
    const [x0, y0] = await box();
    const mouse = (type, x, y) => b.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1 });
    await mouse('mousePressed', x0 + 200, y0 + 150);
    await mouse('mouseMoved', x0 + 230, y0 + 160);
    await mouse('mouseMoved', x0 + 250, y0 + 120);
    await mouse('mouseReleased', x0 + 250, y0 + 120);
    await mouse('mouseMoved', x0 + 300, y0 + 300);
    const [x1, y1] = await box();
    if (x1 - x0 !== 50 || y1 - y0 !== -30) throw new Error(`a drag of 50,-30 moved the picture by ${x1 - x0},${y1 - y0}`);
    if (!(await evaluate(b, `document.getElementById('options').hidden`))) throw new Error('a left drag opened the Options');
    // A finger's drag too.
    const touch = (type, x, y) => b.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
    await touch('touchStart', x1 + 100, y1 + 100);
    await touch('touchMove', x1 + 90, y1 + 120);
    await touch('touchMove', x1 + 80, y1 + 140);
    await touch('touchEnd');
    const [x2, y2] = await box();
    if (x2 - x1 !== -20 || y2 - y1 !== 40) throw new Error(`a touch drag of -20,40 moved the picture by ${x2 - x1},${y2 - y1}`);
  },

  // Opened as a file, the page takes its wasm from its script copy.
  async file(b, page, open) {
    await open(`file://${realpathSync(folder)}/index.html?seed=1a2b&colours=gas-fire&frames=60`);
    await waitFor(b, stopped(60), 30);
    const [w, h] = await viewport(b);
    expectSame(simPicture(sim, ['--seed', '1a2b', '--colours', 'gas-fire', '--frames', '60', '--screen', `${w}x${h}`]),
      await canvasPicture(b), 'canvas');
    if (!(await evaluate(b, `document.getElementById('problems').hidden`))) throw new Error('the page shows a problem');
  },

  // The zip unpacked: the page opened from it, and its text files.
  async zip(b, page, open) {
    const dir = mkdtempSync(join(tmpdir(), 'particles-zip-'));
    try {
      execFileSync('python3', ['-m', 'zipfile', '-e', zip, dir]);
      const top = readdirSync(dir);
      if (top.length !== 1) throw new Error(`the zip holds ${top.join(', ')}, not one folder`);
      const files = readdirSync(join(dir, top[0])).sort().join(' ');
      if (files !== 'LICENSE.txt README.txt index.html particles-wasm.js particles.js particles.wasm style.css')
        throw new Error(`the zip's folder holds ${files}`);
      await open(`file://${join(dir, top[0])}/index.html?seed=9&count=100&frames=40`);
      await waitFor(b, stopped(40), 30);
      const [w, h] = await viewport(b);
      expectSame(simPicture(sim, ['--seed', '9', '--count', '100', '--frames', '40', '--screen', `${w}x${h}`]),
        await canvasPicture(b), 'canvas');
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  },

  // A "desktop" picture follows the page's size; another stays centred.
  async resize(b, page) {
    const picture = `(() => { const c = document.getElementById('picture'); const r = c.getBoundingClientRect();
      return [c.width, c.height, r.left, r.top, r.width, r.height].join(' '); })()`;
    const size = (width, height) => b.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
    await page('?seed=4&window=desktop&zoom=2');
    await waitFor(b, 'particles.frames > 5', 20);
    await size(640, 402);
    await waitFor(b, `${picture} === '320 201 0 0 640 402'`, 10, 'a 320x201 image over the whole page');
    await waitFor(b, `particles.frames > ${await evaluate(b, 'particles.frames') + 5}`, 10, 'frames after the resize');
    await page('?seed=4');
    await size(700, 500);
    await waitFor(b, `${picture} === '400 300 150 100 400 300'`, 10, 'the 400x300 picture centred');
    await size(300, 200);
    await waitFor(b, `${picture} === '400 300 -50 -50 400 300'`, 10, 'the picture centred, its edges cut');
  },

  // A page behind another tab computes and draws nothing; in front again,
  // it goes on.
  async hidden(b, page) {
    await page('?seed=3');
    await waitFor(b, 'particles.frames > 10', 20);
    const own = (await b.send('Target.getTargetInfo')).targetInfo.targetId;
    await b.sendBrowser('Target.createTarget', { url: 'about:blank', background: false });
    await waitFor(b, `document.visibilityState === 'hidden'`, 10, 'the page to be hidden');
    const before = await evaluate(b, 'particles.frames');
    await new Promise((ok) => setTimeout(ok, 1000));
    const after = await evaluate(b, 'particles.frames');
    if (after !== before) throw new Error(`hidden, the page computed ${after - before} frames`);
    await b.sendBrowser('Target.activateTarget', { targetId: own });
    await waitFor(b, `particles.frames > ${after + 10}`, 10, 'frames once in front again');
  },

  // fps caps the frames the display's refreshes would give.
  async pace(b, page) {
    await page('?fps=15');
    const first = await evaluate(b, 'particles.frames');
    await new Promise((ok) => setTimeout(ok, 2000));
    const frames = (await evaluate(b, 'particles.frames')) - first;
    if (frames < 15 || frames > 45) throw new Error(`fps=15 gave ${frames} frames in 2 s`);
    // Without a cap, a frame a refresh, however often it is told to run.
    await page('?seed=2');
    await evaluate(b, 'particles.run(1000000); particles.run(1000000); particles.run(1000000)');
    const refresh = await evaluate(b, `new Promise((ok) => { let n = 0; const t0 = performance.now();
      const tick = () => { ++n; if (performance.now() - t0 < 1000) requestAnimationFrame(tick); else ok(n); };
      requestAnimationFrame(tick); })`);
    const start = await evaluate(b, 'particles.frames');
    await new Promise((ok) => setTimeout(ok, 1000));
    const uncapped = (await evaluate(b, 'particles.frames')) - start;
    if (uncapped > refresh * 1.3 + 5) throw new Error(`${uncapped} frames in 1 s, at ${refresh} refreshes a second`);
  },

  // 2x: the canvas holds the image, the browser shows each pixel as 2x2.
  async zoom(b, page) {
    const settings = ['--zoom', '2', '--colours', 'ice-blue', '--count', '600', '--start', 'random'];
    await page('?seed=c0ffee&zoom=2&colours=ice-blue&count=600&start=random&frames=200');
    await waitFor(b, stopped(200), 30);
    const [w, h] = await viewport(b);
    const want = simPicture(sim, ['--seed', 'c0ffee', ...settings, '--frames', '200', '--screen', `${w}x${h}`]);
    expectSame(want, await canvasPicture(b), 'canvas');
    expectSame(zoomed(want, 2), await shownPicture(b), 'screen');
  },

  // "desktop": the picture is the page's viewport, at 1x and 2x.
  async desktop(b, page) {
    for (const zoom of ['1', '2']) {
      await page(`?seed=77&window=desktop&zoom=${zoom}&particle-size=big&panel=off&frames=120`);
      await waitFor(b, stopped(120), 30);
      const [w, h] = await viewport(b);
      const want = simPicture(sim, ['--seed', '77', '--window', 'desktop', '--zoom', zoom, '--particle-size', 'big',
        '--frames', '120', '--screen', `${w}x${h}`]);
      expectSame(want, await canvasPicture(b), `canvas at ${zoom}x`);
      expectSame(zoomed(want, Number(zoom)), await shownPicture(b), `screen at ${zoom}x`);
    }
  },

  // The form, opened by a right-click, clicked with the mouse and the
  // keyboard, against the runner's clicks at the same frames.
  async form(b, page) {
    await page('?seed=5&frames=100');
    await waitFor(b, stopped(100), 30);
    const [w, h] = await viewport(b);
    const at = ['--seed', '5', '--screen', `${w}x${h}`];
    await clickOn(b, '#picture', 'right');
    await waitFor(b, `!document.getElementById('options').hidden`, 5, 'the Options to open');
    await clickOn(b, '#picture', 'right');
    if (await evaluate(b, `document.querySelectorAll('#options fieldset').length`) !== 11) throw new Error('not eleven groups');
    const clickLabel = async (caption) => {
      const id = await evaluate(b, `(() => { const l = [...document.querySelectorAll('#options label')]
        .find((e) => e.textContent.trim() === ${JSON.stringify(caption)}); l.id = 'the-label'; return l.querySelector('input').value; })()`);
      await clickOn(b, '#the-label');
      await evaluate(b, `document.getElementById('the-label').removeAttribute('id')`);
      return id;
    };
    // A colour: the picture is recoloured at once, stopped as it is.
    const ice = await clickLabel('ice blue');
    at.push('--at', `100:${ice}`);
    expectSame(simPicture(sim, [...at, '--frames', '100']), await canvasPicture(b), 'after "ice blue"');
    // A zoom: the work block is built anew at the other size.
    const two = await clickLabel('2x');
    at.push('--at', `100:${two}`);
    await run(b, 30);
    await waitFor(b, stopped(130), 30);
    expectSame(simPicture(sim, [...at, '--frames', '130']), await canvasPicture(b), 'after "2x"');
    // "now!" starts a burst.
    await evaluate(b, `document.querySelector('#options fieldset button').id = 'now'`);
    if (await evaluate(b, `document.getElementById('now').textContent`) !== 'now!') throw new Error('no "now!" button');
    await clickOn(b, '#now');
    at.push('--at', '130:84');
    await run(b, 40);
    await waitFor(b, stopped(170), 30);
    expectSame(simPicture(sim, [...at, '--frames', '170']), await canvasPicture(b), 'after "now!"');
    // The keyboard: the arrow moves Tails from "medium" to "long".
    await evaluate(b, `document.querySelector('input[name=group0]:checked').focus()`);
    await key(b, 'ArrowDown', 'ArrowDown');
    if (await evaluate(b, `document.querySelector('input[name=group0]:checked').value`) !== '13')
      throw new Error('the arrow key did not choose "long"');
    at.push('--at', '170:13');
    await run(b, 20);
    await waitFor(b, stopped(190), 30);
    expectSame(simPicture(sim, [...at, '--frames', '190']), await canvasPicture(b), 'after "long" by the keyboard');
    // "Reset to default": the defaults, marked, and a new picture.
    await evaluate(b, `document.querySelector('#options .reset').id = 'reset'`);
    await clickOn(b, '#reset');
    at.push('--at', '190:1001');
    await run(b, 25);
    await waitFor(b, stopped(215), 30);
    expectSame(simPicture(sim, [...at, '--frames', '215']), await canvasPicture(b), 'after "Reset to default"');
    const marked = await evaluate(b, `[...document.querySelectorAll('#options input:checked')].map((e) => e.value).join(' ')`);
    if (marked !== '12 22 34 41 111 52 62 71 81 92 106') throw new Error(`marked after the reset: ${marked}`);
    // Escape closes it.
    await evaluate(b, `document.querySelector('#options input:checked').focus()`);
    await key(b, 'Escape', 'Escape');
    if (!(await evaluate(b, `document.getElementById('options').hidden`))) throw new Error('Escape left the Options open');
  },

  // A bad value: one line, and the default in its place; panel=off shows
  // no control.
  async parameters(b, page) {
    await page('?colours=pink&seed=1a2b&zoom=2&frames=10');
    await waitFor(b, stopped(10), 30);
    const line = await evaluate(b, `document.getElementById('problems').hidden ? '' : document.getElementById('problems').textContent`);
    const want = "colours takes old-movie, gas-fire, ice-blue, lime-green, cherry-red or orange-fire, not 'pink': the default is used.";
    if (line !== want) throw new Error(`the page says "${line}"`);
    const [w, h] = await viewport(b);
    expectSame(simPicture(sim, ['--seed', '1a2b', '--zoom', '2', '--frames', '10', '--screen', `${w}x${h}`]),
      await canvasPicture(b), 'canvas');
    if (await evaluate(b, `document.getElementById('open-options').hidden`)) throw new Error('no Options button');

    await page('?panel=off&frames=5');
    await waitFor(b, stopped(5), 30);
    await clickOn(b, '#picture', 'right');
    await new Promise((ok) => setTimeout(ok, 300));
    const visible = await evaluate(b, `[...document.querySelectorAll('button, input, #options')]
      .filter((e) => e.getClientRects().length > 0).length`);
    if (visible !== 0) throw new Error(`panel=off still shows ${visible} controls`);
  },
};

let failed = false;
const names = args.length ? args : Object.keys(CASES);
for (const name of names) {
  if (!CASES[name]) {
    console.log(`unknown case ${name}`);
    failed = true;
    continue;
  }
  const server = await serve(folder);
  const browser = await launch(chromium, { width: 1024, height: 768 });
  const elsewhere = [], problems = [];
  browser.on((m) => {
    if (m.method === 'Network.requestWillBeSent') {
      const url = m.params.request.url;
      const own = [server.origin + '/', `file://${realpathSync(folder)}/`, `file://${tmpdir()}/particles-zip-`, 'data:',
        'about:blank'];
      if (!own.some((start) => url.startsWith(start))) elsewhere.push(url);
    }
    if (m.method === 'Runtime.exceptionThrown') problems.push(m.params.exceptionDetails.exception?.description || 'an exception');
  });
  const open = async (url) => {
    await browser.send('Page.navigate', { url });
    await waitFor(browser, `document.readyState === 'complete' && !!window.particles`, 20, 'the page to load');
  };
  const page = (query) => open(server.origin + '/' + query);
  const started = Date.now();
  try {
    await CASES[name](browser, page, open);
    if (elsewhere.length) throw new Error(`the page loaded ${elsewhere.join(', ')}`);
    const missing = server.requests.filter((p) => !['/', '/index.html', '/particles.js', '/particles.wasm', '/style.css'].includes(p));
    if (missing.length) throw new Error(`the page asked for ${missing.join(', ')}`);
    if (problems.length) throw new Error(`the page threw: ${problems.join('; ')}`);
    console.log(`ok ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failed = true;
    console.log(`FAILED ${name}: ${e.message}`);
  } finally {
    await browser.close();
    server.close();
  }
}
process.exit(failed ? 1 : 0);
