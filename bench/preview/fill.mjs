// The preview's first fill of a 1 MB article in the real window: from the
// preview opened beside the editor to the preview holding the whole
// conversion, against the same HTML given whole to a plain frame in the same
// window (to its first frame drawn). With BASE (another build's folder) the
// two programs take turns and the line compares them as well. RUNS sets the
// runs per program.
//
//   BUILD=build-bench [BASE=/path/to/other/build] RUNS=3 \
//     bash bench/lib/desktop-session.sh bench/preview/fill.mjs
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import * as harness from '../../tests/e2e/desktop/harness.mjs';
import { benchDocument } from '../editor/document.mjs';
import { pairedLine } from '../lib/ratios.mjs';
import { mode } from './pasteSteps.mjs';

const runs = Number(process.env.RUNS ?? 3);
const programs = [{ name: 'this build', binary: harness.binary }];
if (process.env.BASE) programs.push({ name: 'base', binary: join(resolve(process.env.BASE), 'korvelle') });

mkdirSync(process.env.BENCH_WORK, { recursive: true });
const file = join(process.env.BENCH_WORK, 'article.md');
writeFileSync(file, benchDocument(1_000_000));

const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');
console.log(`load average at the start: ${load()}`);

await harness.startDriver();
const figures = new Map(programs.map((p) => [p.name, []]));
try {
  for (let i = 0; i < runs; i++) {
    for (const program of i % 2 ? [...programs].reverse() : programs) {
      figures.get(program.name).push(await oneRun(program.binary));
    }
  }
} finally {
  harness.stopDriver();
}
for (const [name, pairs] of figures) {
  console.log(`${name}: first fill ${pairedLine(pairs, 'the HTML whole in a plain frame', '—')}`);
}
if (programs.length === 2) {
  const [a, b] = programs.map((p) => figures.get(p.name));
  const pairs = a.map((p, i) => ({ subject: p.subject, reference: b[i].subject }));
  console.log(`this build against base, first fill: ${pairedLine(pairs, 'base', '—')}`);
}
console.log(`load average at the end: ${load()}`);

async function oneRun(program) {
  const app = await harness.openApp([file], { program, requestTimeoutMs: 20 * 60_000 });
  try {
    await app.waitUntil(() => app.execute(() => Boolean(document.querySelector('[data-testid="markdown-editor"]'))), {
      timeout: 120_000,
    });
    await mode(app, '编辑');
    await sleep(1500);
    const began = Date.now();
    await mode(app, '分屏');
    // Filled: text in the frame, no more steps to come, nothing changed for a second.
    let last = '';
    let lastChange = Date.now();
    for (let end = Date.now() + 15 * 60_000; ; await sleep(200)) {
      if (Date.now() > end) throw new Error('the preview did not fill');
      const state = await app.execute(() => {
        const frame = document.querySelector('iframe[title="预览"]');
        const body = frame?.contentDocument?.body;
        if (!frame || !body) return '';
        return `${frame.hasAttribute('data-filling')}/${body.textContent.length}`;
      });
      if (state !== last) {
        last = state;
        lastChange = Date.now();
      } else if (state.startsWith('false/') && state !== 'false/0' && Date.now() - lastChange >= 1000) break;
    }
    const subject = lastChange - began;
    const reference = await app.executeAsync((done) => {
      const shown = document.querySelector('iframe[title="预览"]').contentDocument.documentElement.outerHTML;
      const frame = document.createElement('iframe');
      frame.setAttribute('sandbox', 'allow-same-origin');
      frame.style.cssText = 'position:fixed;left:0;top:0;width:50%;height:100%;border:0;background:#fff';
      const began = performance.now();
      frame.onload = () => requestAnimationFrame(() => setTimeout(() => done(performance.now() - began), 0));
      frame.srcdoc = shown;
      document.body.append(frame);
    });
    return { subject, reference };
  } finally {
    await app.deleteSession().catch(() => {});
  }
}
