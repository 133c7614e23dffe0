// A 10 MB Markdown document in the real window: opened (through the page's
// own open-file path) to its text painted, and cleared with Ctrl+N, each
// against a plain text area on the same page that takes the same text read
// through the same host command; runs alternate. Then the memory of the
// program after each of five open/clear cycles, each kind in a session of its
// own: the app, the editor library's bare view, the plain text area.
// MEMORY_ONLY=1 skips the times; MEMORY_KINDS=app,editor,textarea picks the
// kinds; CLEAR_AFTER=converted|previewed has the app's cycle wait for the
// conversion or the whole preview before the clear (see below). BASE=dir
// names a base build (its korvelle) whose memory sessions alternate with
// this build's: this, base, this, base.
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import * as harness from '../../tests/e2e/desktop/harness.mjs';
import { sessionWindow } from '../../tests/e2e/desktop/lifecycle_support.mjs';
import { marker, writeLargeDocument } from './document.mjs';
import { quantile } from '../lib/ratios.mjs';
import os from 'node:os';

const runs = Number(process.env.RUNS ?? 5);
const megabytes = Number(process.env.DOC_MB ?? 10);

const { dir, file, size } = writeLargeDocument(megabytes);
const name = 'large.md';

// Each measurement runs in the page and leaves its time in a page variable,
// which is polled: a driver call that waited for a slow open would time out.
// The page's policy allows no code from strings, so each one is a function
// of its own.
async function measured(app, start, ...args) {
  await app.execute(() => (window.__benchTime = null));
  await app.execute(start, ...args);
  const end = Date.now() + 30 * 60_000;
  for (;;) {
    // While the page's thread is busy the call waits, and may time out: ask again.
    const ms = await app.execute(() => window.__benchTime).catch((e) => {
      if (Date.now() > end) throw e;
      return null;
    });
    if (typeof ms === 'number') return ms;
    await sleep(50);
  }
}

// The app's own path, from the host's open-file event to the frame after the
// document's title is set.
const appOpen = (app) =>
  measured(
    app,
    (path, name, marker) => {
      const start = performance.now();
      void window.__velmoraBridge.invoke('plugin:event|emit', { event: 'velmora://open-file', payload: path });
      const poll = () => {
        const shown = document.querySelector('[data-testid="markdown-editor"] .cm-content')?.textContent ?? '';
        if (!document.title.includes(name) || !shown.includes(marker)) return void setTimeout(poll, 2);
        requestAnimationFrame(() => requestAnimationFrame(() => (window.__benchTime = performance.now() - start)));
      };
      poll();
    },
    file,
    name,
    marker,
  );

const appClear = (app) =>
  measured(app, (marker) => {
    const start = performance.now();
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'n', ctrlKey: true, bubbles: true, cancelable: true }));
    const poll = () => {
      const shown = document.querySelector('[data-testid="markdown-editor"] .cm-content')?.textContent ?? '';
      if (!document.title.includes('未命名.md') || shown.includes(marker)) return void setTimeout(poll, 2);
      requestAnimationFrame(() => requestAnimationFrame(() => (window.__benchTime = performance.now() - start)));
    };
    poll();
  }, marker);

// The reference: a plain text area laid over the page, the text read through
// the same host command and put in, then cleared.
const referenceOpen = (app) =>
  measured(
    app,
    (path) => {
      const area = document.createElement('textarea');
      area.id = 'bench-reference';
      area.style.cssText = 'position:fixed;inset:0;z-index:1000;width:100%;height:100%;font:14px monospace';
      document.body.appendChild(area);
      const start = performance.now();
      window.__velmoraBridge.invoke('read_text_file_cmd', { path }).then((text) => {
        area.value = text;
        requestAnimationFrame(() => requestAnimationFrame(() => (window.__benchTime = performance.now() - start)));
      });
    },
    file,
  );

const referenceClear = (app) =>
  measured(app, () => {
    const area = document.getElementById('bench-reference');
    const start = performance.now();
    area.value = '';
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        window.__benchTime = performance.now() - start;
        area.remove();
      }),
    );
  });

function descendants(pid) {
  const seen = [];
  const todo = [pid];
  while (todo.length) {
    const p = todo.pop();
    seen.push(p);
    try {
      todo.push(...readFileSync(`/proc/${p}/task/${p}/children`, 'utf8').split(' ').filter(Boolean).map(Number));
    } catch {
      /* gone */
    }
  }
  return seen;
}

function field(pid, file, key) {
  try {
    const line = readFileSync(`/proc/${pid}/${file}`, 'utf8').split('\n').find((l) => l.startsWith(key));
    return line ? Number(line.split(/\s+/)[1]) / 1024 : 0;
  } catch {
    return 0;
  }
}

function command(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
}

/**
 * PSS of the program and its WebKit processes, in MB, also per process; the
 * pages private to them (a process's share of the libraries it maps moves
 * with the other programs on the machine that map them too: tens of MB while
 * other WebKit programs start and end, and a library page no other program
 * maps any more counts as private too); of those the dirty ones, the
 * processes' own heaps, which other programs do not move; and the largest
 * peak RSS among them.
 */
function memory(pid) {
  const pids = descendants(pid);
  const each = pids.map((p) => ({ name: command(p), pss: field(p, 'smaps_rollup', 'Pss:') }));
  const own = (p) => field(p, 'smaps_rollup', 'Private_Clean:') + field(p, 'smaps_rollup', 'Private_Dirty:');
  return {
    pss: each.reduce((sum, p) => sum + p.pss, 0),
    private: pids.reduce((sum, p) => sum + own(p), 0),
    dirty: pids.reduce((sum, p) => sum + field(p, 'smaps_rollup', 'Private_Dirty:'), 0),
    each,
    peak: Math.max(...pids.map((p) => field(p, 'status', 'VmHWM:'))),
  };
}

// VERBOSE: the page's reservations of 256 MB array buffers (collectorNudge.ts) counted, the page's code untouched.
function countNudges() {
  window.__benchNudges = 0;
  window.ArrayBuffer = new Proxy(window.ArrayBuffer, {
    construct(target, args, newTarget) {
      if (args[0] >= 256 * 1024 * 1024) {
        window.__benchNudges++;
        window.__benchNudgedAt = Date.now();
      }
      return Reflect.construct(target, args, newTarget);
    },
  });
}

// The threads of the program's processes whose names say they run a worker.
function workerThreads(pid) {
  const names = [];
  for (const p of descendants(pid)) {
    try {
      for (const t of readdirSync(`/proc/${p}/task`)) {
        const name = readFileSync(`/proc/${p}/task/${t}/comm`, 'utf8').trim();
        if (/worker/i.test(name)) names.push(name);
      }
    } catch {
      /* gone */
    }
  }
  return names.length ? names.join('|') : 'none';
}

const sorted = (xs) => [...xs].sort((a, b) => a - b);
const fmt = (xs) =>
  `median ${quantile(sorted(xs), 0.5).toFixed(2)} (p75 ${quantile(sorted(xs), 0.75).toFixed(2)}, min ${Math.min(...xs).toFixed(2)}, max ${Math.max(...xs).toFixed(2)})`;

// The page subscribes to the host's open-file events a moment after it
// starts (a module loaded, then a call to the host); an event sent before
// that is lost, and the open under way would wait for ever. The title is set
// in the same round of the page's start; the pause covers the subscription.
async function pageListening(app) {
  await app.waitUntil(async () => (await app.execute(() => document.title)).includes('.md'), { timeout: 60_000 });
  await sleep(1500);
}

async function closeSession(app) {
  await app.execute(() => void window.__velmoraBridge.invoke('confirm_close_cmd', {})).catch(() => {});
  await app.deleteSession().catch(() => {});
}

async function measureTimes() {
  const app = await harness.openApp();
  await sessionWindow();
  await pageListening(app);
  const opens = { app: [], reference: [], ratio: [] };
  const clears = { app: [], reference: [], ratio: [] };
  try {
    await app.execute(() => localStorage.clear());
    for (let i = 0; i < runs; i++) {
      const ao = await appOpen(app);
      const ac = await appClear(app);
      const ro = await referenceOpen(app);
      const rc = await referenceClear(app);
      opens.app.push(ao);
      opens.reference.push(ro);
      opens.ratio.push(ao / ro);
      clears.app.push(ac);
      clears.reference.push(rc);
      clears.ratio.push(ac / Math.max(rc, 1));
    }
  } finally {
    await closeSession(app);
  }
  console.log(`document: ${(size / 1048576).toFixed(1)} MB of Markdown, ${runs} alternating runs; load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
  console.log(`open to text painted: app ${fmt(opens.app)} ms, plain text area ${fmt(opens.reference)} ms; ratio ${fmt(opens.ratio)}`);
  console.log(`Ctrl+N to cleared: app ${fmt(clears.app)} ms, plain text area ${fmt(clears.reference)} ms; ratio ${fmt(clears.ratio)}`);
}

// The library's own view, without the shell: made from the classes of the
// app's mounted editor (the page holds no other copy of the library) in a
// layer of its own, the text read through the same host command; then
// destroyed and removed.
const bareEditorCycle = (app) =>
  measured(
    app,
    (path) => {
      const start = performance.now();
      window.__velmoraBridge.invoke('read_text_file_cmd', { path }).then((text) => {
        const mounted = window.__velmoraAutomation.editor().el.view;
        const layer = document.createElement('div');
        layer.style.cssText = 'position:fixed;inset:0;z-index:1000;background:white;overflow:auto';
        document.body.appendChild(layer);
        const view = new mounted.constructor({ parent: layer, state: mounted.state.constructor.create({ doc: text }) });
        requestAnimationFrame(() =>
          requestAnimationFrame(() => {
            view.destroy();
            layer.remove();
            window.__benchTime = performance.now() - start;
          }),
        );
      });
    },
    file,
  );

// CLEAR_AFTER picks when the app's cycle clears the document: once its text
// is painted (painted, the default), once the conversion's answer is in (the
// word count shows it: converted) or once the preview shows its last heading
// (previewed; minutes for 10 MB).
const lastHeading = readFileSync(file, 'utf8').split('\n').filter((line) => line.startsWith('## ')).pop().slice(3);
const clearAfter = process.env.CLEAR_AFTER ?? 'painted';
const shownInPage = {
  painted: () => true,
  converted: () => Number(document.querySelector('[data-testid="status-chars"]')?.textContent?.replace(/\D/g, '') || 0) > 1000,
  previewed: (last) => {
    const heads = document.querySelector('[data-testid="preview-frame"]')?.contentDocument?.querySelectorAll('h2');
    return heads !== undefined && heads.length > 0 && heads[heads.length - 1].textContent === last;
  },
};
async function untilShown(app) {
  if (!shownInPage[clearAfter]) throw new Error(`CLEAR_AFTER is one of ${Object.keys(shownInPage).join(', ')}`);
  const end = Date.now() + 30 * 60_000;
  while (!(await app.execute(shownInPage[clearAfter], lastHeading).catch(() => false))) {
    if (Date.now() > end) throw new Error(`the document was never ${clearAfter}`);
    await sleep(250);
  }
}

const cycleKinds = {
  app: { name: 'the app', run: async (app) => (await appOpen(app), await untilShown(app), await appClear(app)) },
  editor: { name: "the library's bare view", run: bareEditorCycle },
  textarea: { name: 'a plain text area', run: async (app) => (await referenceOpen(app), await referenceClear(app)) },
};

// Five open/clear cycles of one kind in a session of its own, after one
// cycle of the app (which leaves the writing mode with its editor mounted,
// as every kind needs). LAYOUT=write|split starts the writing area in that
// view. NUDGE=1 makes the page allocate large buffers (untouched, they take
// no pages) before reading, so the collector is soon due for a full run.
async function measureMemory(kind, build = { name: 'this build', program: harness.binary }) {
  const app = await harness.openApp([], { program: build.program });
  const { pid } = await sessionWindow();
  try {
    await pageListening(app);
    await app.execute(() => localStorage.clear());
    if (process.env.LAYOUT) {
      await app.execute((tri) => localStorage.setItem('velmora-mode-layout', JSON.stringify({ tri, sidebar: true })), process.env.LAYOUT);
      await app.execute(() => location.reload());
      await sleep(3000);
      await app.waitUntil(async () => (await app.execute(() => document.readyState)) === 'complete', { timeout: 60_000 });
      await pageListening(app);
    }
    if (process.env.VERBOSE === '1') await app.execute(countNudges);
    await cycleKinds.app.run(app);
    const after = [];
    for (let cycle = 1; cycle <= 5; cycle++) {
      await cycleKinds[kind].run(app);
      const cleared = Date.now();
      // The collector runs when it will: the least of several readings over some seconds.
      // READ_AFTER_MS (an experiment, not the figure) waits longer before the readings.
      await sleep(Number(process.env.READ_AFTER_MS ?? 4000));
      if (process.env.NUDGE === '1') {
        await app.execute(() => {
          for (let i = 0; i < 8; i++) window.__nudge = new ArrayBuffer(256 << 20);
          window.__nudge = null;
        });
        await sleep(2000);
      }
      const readings = [];
      for (let i = 0; i < 6; i++) {
        readings.push(memory(pid));
        await sleep(1000);
      }
      const least = readings.reduce((a, b) => (b.pss < a.pss ? b : a));
      if (process.env.VERBOSE === '1') {
        const [nudges, nudgedAt] = await app.execute(() => [window.__benchNudges ?? null, window.__benchNudgedAt ?? 0]).catch(() => ['?', 0]);
        console.log(
          `  readings ${readings.map((m) => m.pss.toFixed(0)).join(', ')} MB from ${((Date.now() - cleared) / 1000 - 6).toFixed(1)} s after the clear; ` +
            `reservations of 256 MB so far ${nudges}, the last ${((nudgedAt - cleared) / 1000).toFixed(1)} s after the clear; worker threads ${workerThreads(pid)}`,
        );
      }
      after.push({ pss: least.pss, private: least.private, dirty: least.dirty, each: least.each, high: Math.max(...readings.map((m) => m.pss)), peak: Math.max(...readings.map((m) => m.peak)) });
      if (process.env.VERBOSE === '1') console.log(`  ${kind} cycle ${cycle}: ${least.each.map((p) => `${p.name} ${p.pss.toFixed(0)}`).join(', ')} MB`);
    }
    const first = after[0].pss;
    console.log(
      `memory, ${process.env.BASE ? `${build.name}, ` : ''}${cycleKinds[kind].name}${kind === 'app' && clearAfter !== 'painted' ? ` cleared once ${clearAfter}` : ''} (PSS of the program and its WebKit processes, least of six readings) after cycle 1..5: ` +
        `${after.map((m) => `${m.pss.toFixed(0)} (up to ${m.high.toFixed(0)})`).join(', ')} MB; ` +
        `each against the first ${after.map((m) => `${((m.pss / first - 1) * 100).toFixed(1)} %`).join(', ')}; ` +
        `private pages at those readings ${after.map((m) => m.private.toFixed(0)).join(', ')} MB, of them dirty ${after.map((m) => m.dirty.toFixed(0)).join(', ')} MB ` +
        `(each against the first ${after.map((m) => `${((m.dirty / after[0].dirty - 1) * 100).toFixed(1)} %`).join(', ')}); ` +
        `peak RSS of one process ${Math.max(...after.map((m) => m.peak)).toFixed(0)} MB`,
    );
  } finally {
    await closeSession(app);
  }
}

await harness.startDriver();
try {
  if (process.env.MEMORY_ONLY !== '1') await measureTimes();
  const builds = [{ name: 'this build', program: harness.binary }];
  if (process.env.BASE) builds.push({ name: 'base', program: `${process.env.BASE}/korvelle` });
  for (const kind of (process.env.MEMORY_KINDS ?? 'app,editor,textarea').split(','))
    for (let round = 0; round < (process.env.BASE ? 2 : 1); round++) for (const build of builds) await measureMemory(kind, build);
} finally {
  harness.stopDriver();
  rmSync(dir, { recursive: true, force: true });
}
