// What the page itself keeps of a large document once it is gone: the built
// page in Debian's Chromium (the engine whose collector a test can run), five
// cycles of opening the 10 MB document through the page's own file chooser
// and clearing it with Ctrl+N, against the editor library's bare view on the
// same page, which takes the same file through the same chooser and is then
// destroyed. (A plain text area takes minutes per 10 MB in this engine.)
// After each cycle the collector runs twice and the JS heap in use is read.
import { spawn } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { marker, writeLargeDocument } from './document.mjs';

const root = join(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const cycles = 5;
const megabytes = Number(process.env.DOC_MB ?? 10);
const { dir, file } = writeLargeDocument(megabytes);

const port = 4700 + Math.floor(Math.random() * 800);
// HEAP_DIST previews another build than dist/.
const server = spawn('npx', ['vite', 'preview', '--outDir', process.env.HEAP_DIST ?? join(root, 'dist'), '--port', String(port), '--strictPort', '--host', '127.0.0.1'], {
  cwd: root,
  stdio: 'ignore',
  detached: true,
});
const base = `http://127.0.0.1:${port}`;

const shown = (page) => page.evaluate(() => document.querySelector('[data-testid="markdown-editor"] .cm-content')?.textContent ?? '');

// The page, fresh, in the writing mode with its editor.
async function freshPage(browser) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(base);
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.getByTestId('mode-switcher').waitFor();
  await page.keyboard.press('Control+2');
  await page.waitForSelector('[data-testid="markdown-editor"] .cm-content');
  // The start-up's own work (the first conversion, the stored values) settles first.
  await sleep(2000);
  return page;
}

const collector = async (page) => {
  const cdp = await page.context().newCDPSession(page);
  return async () => {
    for (let i = 0; i < 2; i++) {
      await cdp.send('HeapProfiler.collectGarbage');
      await sleep(300);
    }
    return (await cdp.send('Runtime.getHeapUsage')).usedSize / 1048576;
  };
};

async function openLarge(page) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser', { timeout: 5 * 60_000 }), page.keyboard.press('Control+o')]);
  await chooser.setFiles(file);
  await page.waitForFunction((m) => (document.querySelector('[data-testid="markdown-editor"] .cm-content')?.textContent ?? '').includes(m), marker, {
    timeout: 10 * 60_000,
  });
  // The preview and the word count follow after a pause.
  await sleep(3000);
}

async function appCycle(page) {
  await openLarge(page);
  await page.keyboard.press('Control+n');
  await page.waitForFunction(() => document.title.includes('未命名.md'), null, { timeout: 10 * 60_000 });
  if ((await shown(page)).includes(marker)) throw new Error('the document is still shown after Ctrl+N');
}

// The library's own view without the shell, made from the classes of the
// app's mounted editor (the page holds no other copy of the library).
async function referenceCycle(page) {
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser', { timeout: 5 * 60_000 }),
    page.evaluate(() => {
      const input = document.createElement('input');
      input.type = 'file';
      input.addEventListener('change', async () => {
        const text = await input.files[0].text();
        const mounted = window.__velmoraAutomation.editor().el.view;
        const layer = document.createElement('div');
        layer.style.cssText = 'position:fixed;inset:0;z-index:1000;background:white;overflow:auto';
        document.body.appendChild(layer);
        window.__referenceView = new mounted.constructor({ parent: layer, state: mounted.state.constructor.create({ doc: text }) });
        window.__referenceLayer = layer;
        requestAnimationFrame(() => requestAnimationFrame(() => (window.__referenceShown = true)));
      });
      input.click();
    }),
  ]);
  await chooser.setFiles(file);
  await page.waitForFunction(() => window.__referenceShown === true, null, { timeout: 10 * 60_000 });
  await sleep(3000);
  await page.evaluate(() => {
    window.__referenceView.destroy();
    window.__referenceLayer.remove();
    window.__referenceView = null;
    window.__referenceLayer = null;
    window.__referenceShown = false;
  });
}

async function heapAfterCycles(browser, cycle) {
  const page = await freshPage(browser);
  const heap = await collector(page);
  const before = await heap();
  const after = [];
  for (let c = 0; c < cycles; c++) {
    await cycle(page);
    after.push(await heap());
  }
  await page.close();
  return { before, after };
}

// Typing in the open document: steps of the undo history (each key after a
// pause longer than the merge window) at the end of the first line, then the
// JS heap after collection, each time once the preview shows the heading as
// it stands and the whole document (so one conversion's HTML is alive both
// times and no insertion is under way).
const typedSteps = 40;
const previewHeading = (page) =>
  page.evaluate(() => document.querySelector('[data-testid="preview-frame"]')?.contentDocument?.querySelector('h1')?.textContent ?? '');
// The preview has the whole document once its last section's heading is there.
const lastHeading = readFileSync(file, 'utf8').split('\n').filter((line) => line.startsWith('## ')).pop().slice(3);
const previewComplete = (page) =>
  page.evaluate((last) => {
    const heads = document.querySelector('[data-testid="preview-frame"]')?.contentDocument?.querySelectorAll('h2');
    return heads !== undefined && heads.length > 0 && heads[heads.length - 1].textContent === last;
  }, lastHeading);

async function typingHeap(browser) {
  const page = await freshPage(browser);
  const heap = await collector(page);
  await openLarge(page);
  const waitHeading = async (text) => {
    const end = Date.now() + 15 * 60_000;
    while (!(await previewHeading(page)).endsWith(text) || !(await previewComplete(page))) {
      if (Date.now() > end) throw new Error(`the preview never showed the heading ending in ${text}`);
      await sleep(500);
    }
    await sleep(3000);
  };
  await waitHeading(marker);
  const before = await heap();
  await page.locator('[data-testid="markdown-editor"] .cm-content').click();
  await page.keyboard.press('Control+Home');
  await page.keyboard.press('End');
  for (let i = 0; i < typedSteps; i++) {
    await page.keyboard.type('字');
    await sleep(800);
  }
  await waitHeading(marker + '字'.repeat(typedSteps));
  const after = await heap();
  if (process.env.SNAP) {
    const cdp = await page.context().newCDPSession(page);
    const chunks = [];
    cdp.on('HeapProfiler.addHeapSnapshotChunk', (e) => chunks.push(e.chunk));
    await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
    (await import('node:fs')).writeFileSync(process.env.SNAP, chunks.join(''));
  }
  await page.close();
  return { before, after };
}

const fmt = (xs) => xs.map((x) => x.toFixed(1)).join(', ');

try {
  for (let i = 0; ; i++) {
    try {
      if ((await fetch(base)).ok) break;
    } catch {
      if (i > 3600) throw new Error('the preview server did not start');
    }
    await sleep(50);
  }
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
  try {
    const parts = (process.env.HEAP_PARTS ?? 'cycles,typing').split(',');
    // Alternating: the app, the bare view, the app, the bare view.
    const rounds = [];
    for (let r = 0; r < (parts.includes('cycles') ? 2 : 0); r++) rounds.push({ app: await heapAfterCycles(browser, appCycle), reference: await heapAfterCycles(browser, referenceCycle) });
    for (const [r, { app, reference }] of rounds.entries()) {
      const growth = (m) => `${((m.after[cycles - 1] / m.after[0] - 1) * 100).toFixed(1)} %`;
      console.log(
        `round ${r + 1}: JS heap after collection (Chromium), MB: app at start ${app.before.toFixed(1)}, after cycle 1..5 ${fmt(app.after)} ` +
          `(fifth against first ${growth(app)}); the library's bare view at start ${reference.before.toFixed(1)}, after cycle 1..5 ${fmt(reference.after)} (${growth(reference)})`,
      );
    }
    if (parts.includes('typing')) {
      const typed = await typingHeap(browser);
      console.log(
        `typing: JS heap after collection (Chromium) with the document open ${typed.before.toFixed(1)} MB, ` +
          `after ${typedSteps} undo steps of one character ${typed.after.toFixed(1)} MB`,
      );
    }
  } finally {
    await browser.close();
  }
} finally {
  try {
    process.kill(-server.pid);
  } catch {
    /* already gone */
  }
  rmSync(dir, { recursive: true, force: true });
}
