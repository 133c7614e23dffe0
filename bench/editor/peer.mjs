// The comparison a writer would make: keystroke to paint in a 1 MB document
// in korvelle against the same built page in a Chromium app window (Debian's
// chromium, --app, a profile of its own), in one run, rounds alternating.
// Keys are real X key events (xdotool) into the focused window; each page
// measures keydown to the next paint itself.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { chromium } from 'playwright-core';
import { remote } from 'webdriverio';
import { benchDocument } from './document.mjs';
import { serve } from '../lib/serve.mjs';
import { previewSettled } from '../lib/preview.mjs';
import { ms, percentile, ratioText } from './stats.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const build = process.env.BUILD ?? join(root, 'build');
const korvelle = join(build, 'korvelle');
// The page the Chromium window shows: the front end that build embeds (DIST for another build's).
const dist = process.env.DIST ?? join(root, 'dist');
const rounds = Number(process.env.ROUNDS ?? 5);
const keysPerRound = Number(process.env.KEYS ?? 20);
const work = mkdtempSync(join(tmpdir(), 'velmora-peer-'));
const doc = benchDocument(1_000_000);
const file = join(work, 'bench.md');
writeFileSync(file, doc);

const load = () => loadavg().map((x) => x.toFixed(1)).join(' ');
const loadAtStart = load();

const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();

// In the page: keydown (first listener) to the paint after it.
const recorder = () => {
  window.__peer = [];
  window.addEventListener(
    'keydown',
    (event) => {
      const at = event.timeStamp;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => window.__peer.push(performance.now() - at);
        channel.port2.postMessage(null);
      });
    },
    true,
  );
};
// The caret at the end of a line in the middle of the text, the focus in the editor.
const placeCaret = () => {
  const el = window.__velmoraAutomation.editor().el;
  const text = el.value;
  const at = text.indexOf('\n', Math.floor(text.length / 2));
  el.focus();
  el.setSelectionRange(at, at);
  el.scrollToOffset(at);
};

async function freePort() {
  const { createServer } = await import('node:net');
  return new Promise((resolve) => {
    const s = createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// A loaded machine takes minutes to open 1 MB in either program: the bound is only for a run that hangs.
async function waitUntil(what, cond, timeout = 600_000) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (await cond().catch(() => false)) return;
    await sleep(100);
  }
  throw new Error(`timed out: ${what}`);
}

const driverPort = await freePort();
const driver = spawn('WebKitWebDriver', [`--port=${driverPort}`], { stdio: 'ignore' });
const server = await serve(dist);
let app;
let chrome;
try {
  await waitUntil('WebKitWebDriver', async () => (await fetch(`http://127.0.0.1:${driverPort}/status`)).ok);
  app = await remote({
    hostname: '127.0.0.1',
    port: driverPort,
    path: '/',
    logLevel: 'error',
    capabilities: { 'wdio:enforceWebDriverClassic': true, 'webkitgtk:browserOptions': { binary: korvelle, args: ['--automation', file] } },
  });
  await waitUntil('the document in korvelle', () => app.execute((n) => window.__velmoraAutomation?.editor()?.el?.value.length === n, doc.length));
  await app.execute(recorder);
  const korvelleWindow = xdotool('search', '--onlyvisible', '--classname', 'korvelle').split('\n').pop();

  chrome = await chromium.launchPersistentContext(join(work, 'chromium-profile'), {
    executablePath: '/usr/bin/chromium',
    headless: false,
    viewport: null,
    args: [`--app=${server.url}`, '--no-sandbox', '--disable-gpu', '--no-first-run', '--window-size=1400,900'],
  });
  await waitUntil('the app window', async () => chrome.pages().some((p) => p.url().startsWith(server.url)));
  const page = chrome.pages().find((p) => p.url().startsWith(server.url));
  // The page offers its automation object (the editor's text and selection)
  // only to a driven page; a browser started for a profile of its own need
  // not say it is driven, so the page is told before its scripts run.
  await page.addInitScript(() => Object.defineProperty(Navigator.prototype, 'webdriver', { get: () => true, configurable: true }));
  // The same document, as a restored draft in writing mode (the page has no host to open a file).
  // Seeded before the page's scripts run: the page going away writes its own
  // (empty) draft, which would take the place of one seeded before the reload.
  await page.addInitScript((text) => {
    localStorage.setItem('velmora-app-mode', 'writing');
    localStorage.setItem('velmora-draft-unsaved', JSON.stringify({ path: null, name: 'bench.md', content: text, savedAt: 1, dirty: true }));
  }, doc);
  await page.reload();
  await waitUntil('the document in Chromium', () => page.evaluate((n) => window.__velmoraAutomation?.editor()?.el?.value.length === n, doc.length));
  await page.evaluate(recorder);
  // An app window's instance name is made from its address; its class stays the browser's.
  const chromeWindow = xdotool('search', '--onlyvisible', '--class', 'chromium').split('\n').pop();

  const subjects = {
    korvelle: { win: korvelleWindow, run: (fn) => app.execute(fn), p95: [], all: [] },
    chromium: { win: chromeWindow, run: (fn) => page.evaluate(fn), p95: [], all: [] },
  };
  const settleStarted = Date.now();
  await previewSettled((fn) => app.execute(fn));
  await previewSettled((fn) => page.evaluate(fn));
  console.log(`both previews filled ${((Date.now() - settleStarted) / 1000).toFixed(0)} s after both documents were shown`);
  await sleep(2000);
  for (let round = 0; round < rounds; round++) {
    const order = round % 2 === 0 ? ['korvelle', 'chromium'] : ['chromium', 'korvelle'];
    for (const name of order) {
      const s = subjects[name];
      // No window manager runs under Xvfb: the window is raised and given the input focus directly.
      xdotool('windowraise', s.win);
      xdotool('windowfocus', '--sync', s.win);
      await s.run(placeCaret);
      await sleep(300);
      await s.run(() => void window.__peer.splice(0));
      for (let k = 0; k < keysPerRound; k++) {
        xdotool('key', 'abcdefghij'[k % 10]);
        await sleep(100);
      }
      await sleep(1500);
      const taken = await s.run(() => window.__peer.splice(0));
      s.all.push(...taken);
      s.p95.push(percentile(taken, 95));
    }
  }
  const k = subjects.korvelle;
  const c = subjects.chromium;
  console.log(`peer: ${doc.length} code units; ${rounds} rounds of ${keysPerRound} X key events per program, a key every 100 ms`);
  console.log(
    `keystroke to paint, p95: korvelle ${ms(percentile(k.all, 95))} (median ${ms(percentile(k.all, 50))}, ${k.all.length} keys), ` +
      `Chromium app window ${ms(percentile(c.all, 95))} (median ${ms(percentile(c.all, 50))}, ${c.all.length} keys); ` +
      `per-round ratio ${ratioText(k.p95, c.p95)} (goal ≤ 1.0×)`,
  );
  console.log(`load average: ${loadAtStart} at the start, ${load()} at the end`);
  console.log('Whole programs on a machine shared with other builds; figures vary with its load.');
} finally {
  await app?.deleteSession().catch(() => {});
  await chrome?.close().catch(() => {});
  server.close();
  driver.kill();
}
