// A 1 MB paste into the writing editor, in the real window, in seven shapes:
// the longest gap between two drawn frames from the paste until the page has
// settled, with the preview beside the editor ("分屏") against the same paste
// with the preview closed ("编辑"); runs alternate. Settled means, on both
// sides, that the editor shows the paste and the conversion's answer has
// reached the page (the page takes it with the preview closed as well), and
// with the preview open that the preview has it all. Goal: at most 2× the
// reference, and no gap over 250 ms. RUNS sets the pairs per shape; SHAPES
// (names separated by commas) runs only those shapes.
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import * as harness from '../../tests/e2e/desktop/harness.mjs';
import { pairedLine } from '../lib/ratios.mjs';
import { clear, content, mode, paste, shapes } from './pasteSteps.mjs';

const runs = Number(process.env.RUNS ?? 3);

await harness.startDriver();
// Started on a file, so that the writing editor shows.
mkdirSync(process.env.BENCH_WORK, { recursive: true });
const start = join(process.env.BENCH_WORK, 'start.md');
writeFileSync(start, '# start\n');
const app = await harness.openApp([start], { requestTimeoutMs: 30 * 60_000 });
try {
  await app.waitUntil(() => app.execute((s) => Boolean(document.querySelector(s)), content), { timeout: 120000 });
  const results = [];
  const only = process.env.SHAPES ? process.env.SHAPES.split(',') : null;
  for (const [name, text] of Object.entries(shapes)) {
    if (only && !only.includes(name)) continue;
    const pairs = [];
    for (let i = 0; i < runs; i++) {
      const one = {};
      for (const withPreview of i % 2 ? [true, false] : [false, true]) {
        await mode(app, withPreview ? '分屏' : '编辑');
        await clear(app);
        one[withPreview ? 'subject' : 'reference'] = await paste(app, text, withPreview);
      }
      pairs.push(one);
    }
    const worst = Math.max(...pairs.map((p) => p.subject));
    results.push(`${name}: ${pairLine(pairs)}; longest gap with the preview ${worst.toFixed(0)} ms (goal ≤ 250 ms)`);
    console.log(results.at(-1));
  }
  console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
} finally {
  await app.deleteSession().catch(() => {});
  harness.stopDriver();
}

function pairLine(pairs) {
  return pairedLine(pairs, 'preview closed', 2);
}
