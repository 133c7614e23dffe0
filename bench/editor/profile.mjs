// Where a keystroke's time goes: a CPU profile of the benchmark page while
// keys are typed into one subject (PROFILE_SUBJECT, default product), with
// self and inclusive time per function ("(program)" is the engine's own
// work: style, layout, paint). The page is built unminified so the
// names are the source's. PROFILE_WHAT=mount takes mounts of the subject and
// of bareFont apart from a trace, phase by phase, engine and script (the
// page's own performance marks can bound other stretches: traceWindow.mjs).
// Not a benchmark: a tool for finding the work.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { chromium } from 'playwright-core';
import { serve } from '../lib/serve.mjs';
import { meanWindow, moduleNamer, printWindow, traceCategories, windowsOf } from './traceWindow.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const out = join(resolve(root, process.env.BUILD ?? 'build'), 'bench-editor-profile');
const subject = process.env.PROFILE_SUBJECT ?? 'product';
const bytes = Number(process.env.BYTES ?? 1_000_000);
// The writing layout: split, write or preview.
const tri = process.env.TRI ?? 'split';
// SIDEBAR=0: the writing sidebar closed.
const keyCount = Number(process.env.KEYS ?? 40);
const top = Number(process.env.TOP ?? 40);

execFileSync('npx', ['vite', 'build', '--config', join(here, 'vite.config.ts')], {
  cwd: root,
  stdio: 'inherit',
  env: { ...process.env, BENCH_OUT: out, BENCH_MINIFY: '0' },
});
const server = await serve(out);
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: false,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--window-size=1400,900'],
});

function summarise(profile, keys = keyCount) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const key = (n) => {
    const f = n.callFrame;
    const file = f.url.split('/').pop();
    return `${f.functionName || '(anonymous)'} ${file}:${f.lineNumber + 1}`;
  };
  const self = new Map();
  const incl = new Map();
  let total = 0;
  profile.samples.forEach((id, i) => {
    const dt = (profile.timeDeltas[i] ?? 0) / 1000;
    const node = byId.get(id);
    const k = key(node);
    if (node.callFrame.functionName === '(idle)') return;
    total += dt;
    self.set(k, (self.get(k) ?? 0) + dt);
    const seen = new Set();
    for (let cur = id; cur !== undefined; cur = parent.get(cur)) {
      const kk = key(byId.get(cur));
      if (seen.has(kk)) continue;
      seen.add(kk);
      incl.set(kk, (incl.get(kk) ?? 0) + dt);
    }
  });
  const rows = (m) => [...m.entries()].sort((a, b) => b[1] - a[1]).slice(0, top);
  const perKey = (x) => (x / keys).toFixed(2).padStart(8);
  console.log(`busy (not idle) ${total.toFixed(0)} ms over ${keys} keys = ${(total / keys).toFixed(1)} ms per key`);
  console.log('-- self ms per key');
  for (const [k, v] of rows(self)) console.log(perKey(v), k);
  console.log('-- inclusive ms per key');
  for (const [k, v] of rows(incl)) console.log(perKey(v), k);
}

try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 860 } });
  await page.goto(server.url);
  await page.waitForFunction(() => !!window.__bench);
  await page.evaluate(([b, tri, sidebar]) => window.__bench.prepare(b, tri, sidebar), [bytes, tri, process.env.SIDEBAR !== '0']);
  if (process.env.PROFILE_WHAT === 'open') {
    // Mount to first paint, three times (the first mount also loads the code).
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    for (let i = 0; i < 3; i++) {
      await page.evaluate(() => window.__bench.unmount());
      await sleep(1000);
      await cdp.send('Profiler.start');
      const open = await page.evaluate((s) => window.__bench.mount(s), subject);
      const { profile } = await cdp.send('Profiler.stop');
      console.log(`${subject}: open ${open.toFixed(1)} ms`);
      if (i === 2) {
        writeFileSync(join(out, `${subject}-open.cpuprofile`), JSON.stringify(profile));
        summarise(profile, 1);
      }
    }
    process.exit(0);
  }
  if (process.env.PROFILE_WHAT === 'mount') {
    // A trace of MOUNTS mounts of the subject and of bareFont, taking turns
    // (after one of each that compiles the code), each taken apart from the
    // mount's start to its first paint.
    const mounts = Number(process.env.MOUNTS ?? 5);
    const cdp = await page.context().newCDPSession(page);
    const events = [];
    cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
    const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    const once = async (s) => {
      await page.evaluate(() => window.__bench.unmount());
      await sleep(700);
      return page.evaluate((x) => window.__bench.mount(x), s);
    };
    await once(subject);
    await once('bareFont');
    await cdp.send('Tracing.start', { traceConfig: { includedCategories: traceCategories }, transferMode: 'ReportEvents' });
    const opens = { [subject]: [], bareFont: [] };
    for (let i = 0; i < mounts; i++) for (const s of i % 2 ? ['bareFont', subject] : [subject, 'bareFont']) opens[s].push(await once(s));
    await page.evaluate(() => window.__bench.unmount());
    await cdp.send('Tracing.end');
    await done;
    writeFileSync(join(out, `${subject}-mount-trace.json`), JSON.stringify(events));
    const windows = windowsOf(events, 'bench-mount', 'bench-painted');
    // The windows come in the order of the mounts.
    const order = [];
    for (let i = 0; i < mounts; i++) order.push(...(i % 2 ? ['bareFont', subject] : [subject, 'bareFont']));
    const assets = join(out, 'assets');
    const scripts = readdirSync(assets).filter((f) => f.endsWith('.js'));
    const moduleOf = moduleNamer(new Map(scripts.map((f) => [f, readFileSync(join(assets, f), 'utf8')])));
    for (const s of [subject, 'bareFont']) {
      console.log(`${s}: open ${opens[s].map((x) => x.toFixed(1)).join(', ')} ms`);
      printWindow(`${s}, mean of ${mounts}`, meanWindow(windows.filter((_, i) => order[i] === s)), top, moduleOf);
    }
    process.exit(0);
  }
  if (process.env.PROFILE_WHAT === 'fill') {
    // Mount to the preview's first full fill (the conversion in the worker is not in the profile).
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 1000 });
    await cdp.send('Profiler.start');
    const open = await page.evaluate((s) => window.__bench.mount(s), subject);
    const settle = await page.evaluate(() => window.__bench.settled());
    const { profile } = await cdp.send('Profiler.stop');
    console.log(`${subject}: open ${open.toFixed(1)} ms, preview filled ${settle.toFixed(0)} ms after the mount`);
    writeFileSync(join(out, `${subject}-fill.cpuprofile`), JSON.stringify(profile));
    summarise(profile, 1);
    process.exit(0);
  }
  await page.evaluate((s) => window.__bench.mount(s), subject);
  console.log(`preview filled, from the mount, after ${(await page.evaluate(() => window.__bench.settled())).toFixed(0)} ms`);
  await sleep(1000);
  await page.evaluate(() => window.__bench.focusEnd());
  await sleep(300);
  await page.evaluate(() => window.__bench.take());
  if (process.env.EXTRA_CSS) await page.addStyleTag({ content: process.env.EXTRA_CSS });
  if (process.env.PROFILE_WHAT === 'trace') {
    // The engine's own work per key, by kind (style, layout, paint, raster, ...), from a trace of the typing.
    const cdp = await page.context().newCDPSession(page);
    const events = [];
    cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
    const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    await cdp.send('Tracing.start', {
      traceConfig: { includedCategories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink', 'cc', 'viz'] },
      transferMode: 'ReportEvents',
    });
    for (let k = 0; k < keyCount; k++) {
      await page.keyboard.press(k % 10 === 9 ? 'Enter' : 'abcdefghi'[k % 10]);
      await sleep(100);
    }
    await sleep(400);
    await cdp.send('Tracing.end');
    await done;
    // The whole trace, for looking at what an event holds (nesting, arguments).
    writeFileSync(join(out, `${subject}-trace.json`), JSON.stringify(events));
    const total = new Map();
    const detail = new Map();
    for (const e of events) {
      if (e.ph !== 'X' || typeof e.dur !== 'number') continue;
      total.set(e.name, (total.get(e.name) ?? 0) + e.dur / 1000);
      const d = e.args?.beginData ?? e.args?.data;
      if (e.name === 'Layout' && d) {
        const row = detail.get('Layout') ?? { n: 0, dirty: 0, total: 0 };
        row.n++;
        row.dirty += d.dirtyObjects ?? 0;
        row.total += d.totalObjects ?? 0;
        detail.set('Layout', row);
      }
      if (e.name === 'UpdateLayoutTree' && e.args?.elementCount !== undefined) {
        const row = detail.get('UpdateLayoutTree') ?? { n: 0, elements: 0 };
        row.n++;
        row.elements += e.args.elementCount;
        detail.set('UpdateLayoutTree', row);
      }
    }
    console.log(`trace of ${keyCount} keys: ms per key by event (complete events, nested ones counted in their parents too)`);
    for (const [name, ms] of [...total.entries()].sort((a, b) => b[1] - a[1]).slice(0, top)) console.log((ms / keyCount).toFixed(2).padStart(8), name);
    for (const [name, row] of detail) console.log(name, JSON.stringify(Object.fromEntries(Object.entries(row).map(([k, v]) => [k, k === 'n' ? v : Math.round(v / row.n)]))), '(per event)');
    process.exit(0);
  }
  // How much of the preview's top level changes while typing: the keys should change nothing there.
  await page.evaluate(() => {
    const body = document.querySelector('iframe[title="预览"]')?.contentDocument?.body;
    const seen = { shownPieces: body?.childElementCount ?? 0, added: 0, removed: 0 };
    window.__previewChanges = seen;
    new MutationObserver((list) => {
      for (const m of list) {
        seen.added += m.addedNodes.length;
        seen.removed += m.removedNodes.length;
      }
    }).observe(body ?? document.createElement('div'), { childList: true });
    // Attributes the page changes outside the editor while typing, by element and attribute.
    const attributes = {};
    window.__attributeChanges = attributes;
    new MutationObserver((list) => {
      for (const m of list) {
        const el = m.target;
        if (el.closest?.('.cm-editor')) continue;
        const name = `${el.tagName.toLowerCase()}${el.dataset?.testid ? `[${el.dataset.testid}]` : ''}.${(el.className?.baseVal ?? el.className ?? '').toString().split(' ').slice(0, 3).join('.')} ${m.attributeName}`;
        attributes[name] = (attributes[name] ?? 0) + 1;
      }
    }).observe(document.body, { attributes: true, subtree: true });
  });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  for (let k = 0; k < keyCount; k++) {
    await page.keyboard.press(k % 10 === 9 ? 'Enter' : 'abcdefghi'[k % 10]);
    await sleep(100);
  }
  await sleep(400);
  const { profile } = await cdp.send('Profiler.stop');
  const { latencies, handling } = await page.evaluate(() => window.__bench.take());
  const med = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
  console.log(`${subject}: ${bytes} bytes; paint median ${med(latencies).toFixed(1)} ms, script median ${med(handling).toFixed(1)} ms`);
  console.log('preview top-level changes while typing', JSON.stringify(await page.evaluate(() => window.__previewChanges)));
  console.log('attributes changed outside the editor', JSON.stringify(await page.evaluate(() => window.__attributeChanges)));
  writeFileSync(join(out, `${subject}.cpuprofile`), JSON.stringify(profile));
  summarise(profile);
} finally {
  await browser.close();
  server.close();
}
