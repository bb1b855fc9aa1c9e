// The page's cost per frame in headless chromium, at the defaults and at a
// 1920x1080 "desktop": the page's main thread (all its tasks, and the
// script in them), the whole browser's CPU (every process: the page's, the
// compositor's, the browser's own), and the wasm frame step alone, timed in
// the same page. The page is served from 127.0.0.1 as the tests serve it.
//
//   node bench/page_bench.mjs [--chromium PATH] [--page FOLDER] [--seconds S]
import { readFileSync, readdirSync } from 'node:fs';
import { evaluate, launch, serve, waitFor } from '../tests/browser/browser.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const chromium = option('--chromium', '/usr/bin/chromium');
const folder = option('--page', new URL('../build-web/particles-web', import.meta.url).pathname);
const seconds = Number(option('--seconds', '5'));

// CPU seconds of every process below `root` (utime + stime).
function treeCpu(root) {
  const ticks = 100; // USER_HZ on Linux
  const parents = new Map(), cpu = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
      cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / ticks);
    } catch { /* gone */ }
  }
  let total = 0;
  for (const [pid, seconds] of cpu) {
    for (let p = pid; p; p = parents.get(p)) if (p === root) { total += seconds; break; }
  }
  return total;
}

const SETTINGS = [
  { name: 'defaults (400x300, 300 particles)', query: '?seed=1a2b&panel=off', width: 1024, height: 768 },
  { name: '1920x1080 desktop', query: '?seed=1a2b&panel=off&window=desktop', width: 1920, height: 1080 },
];

const server = await serve(folder);
console.log(`${seconds} s a setting, after 200 frames; per frame, in microseconds`);
console.log('setting                              frames/s  main thread  script  browser CPU  wasm step alone');
for (const s of SETTINGS) {
  const browser = await launch(chromium, { width: s.width, height: s.height });
  await browser.send('Emulation.setDeviceMetricsOverride', { width: s.width, height: s.height, deviceScaleFactor: 1, mobile: false });
  await browser.send('Performance.enable');
  await browser.send('Page.navigate', { url: server.origin + '/' + s.query });
  await waitFor(browser, 'window.particles && particles.frames >= 200', 60, '200 frames');
  const metrics = async () => Object.fromEntries((await browser.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const m0 = await metrics(), f0 = await evaluate(browser, 'particles.frames'), c0 = treeCpu(browser.pid);
  await new Promise((ok) => setTimeout(ok, seconds * 1000));
  const m1 = await metrics(), f1 = await evaluate(browser, 'particles.frames'), c1 = treeCpu(browser.pid);
  const frames = f1 - f0;
  // The step alone: the page stopped, the same wasm called in a loop.
  await evaluate(browser, 'particles.run(0)');
  const step = await evaluate(browser, `(() => { for (let i = 0; i < 100; ++i) _page_step();
    const t = performance.now(); for (let i = 0; i < 1000; ++i) _page_step(); return (performance.now() - t); })()`);
  const per = (v) => ((v * 1e6) / frames).toFixed(0).padStart(8);
  console.log(`${s.name.padEnd(36)} ${(frames / seconds).toFixed(1).padStart(8)}  ${per(m1.TaskDuration - m0.TaskDuration)}    ` +
    `${per(m1.ScriptDuration - m0.ScriptDuration)}  ${per(c1 - c0)}     ${step.toFixed(0).padStart(8)}`);
  await browser.close();
}
server.close();
