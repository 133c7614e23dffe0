// The writing editor against the library's bare view (and the bare view with
// the product's font), one page, one run:
// open (mount to first paint) and typing (keydown to the next paint, a key
// every 100 ms) on a 1 MB document, and the script work per key on 100 KB.
// Subjects alternate round by round; figures are pairwise ratios with their
// spread. Chromium (Debian's) drives the page with trusted key events.
import { execFileSync } from 'node:child_process';
import os from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { chromium } from 'playwright-core';
import { serve } from '../lib/serve.mjs';
import { median, ms, percentile, ratioText } from './stats.mjs';
import { typeRound } from './typing.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const out = join(resolve(root, process.env.BUILD ?? 'build'), 'bench-editor');
const rounds = Number(process.env.ROUNDS ?? 5);
const keysPerRound = Number(process.env.KEYS ?? 40);

execFileSync('npx', ['vite', 'build', '--config', join(here, 'vite.config.ts')], {
  cwd: root,
  stdio: 'inherit',
  env: { ...process.env, BENCH_OUT: out },
});
const server = await serve(out);
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: false,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--window-size=1400,900'],
});

// The subjects: the product's writing layout, the library's bare view, and
// the bare view with the product's font, size and line height (a reference
// for the editor's own work on the same laid-out text).
const subjects = ['product', 'bare', 'bareFont'];

async function measure(page, bytes) {
  const chars = await page.evaluate((b) => window.__bench.prepare(b), bytes);
  const figures = Object.fromEntries(subjects.map((s) => [s, { open: [], render: [], typing: [], handling: [], settle: [] }]));
  // The first mount of each subject also compiles its code: measured once, apart from the rounds.
  for (const subject of subjects) {
    figures[subject].cold = await page.evaluate((s) => window.__bench.mount(s), subject);
    await page.evaluate(() => window.__bench.unmount());
    await sleep(500);
  }
  for (let round = 0; round < rounds; round++) {
    // Each subject takes each place in the order in turn.
    const order = subjects.map((_, i) => subjects[(i + round) % subjects.length]);
    for (const subject of order) {
      // The bare subject's preview figure: the same article whole in a plain frame.
      const bareFill = subject === 'bare' ? await page.evaluate(() => window.__bench.bareFill()) : 0;
      const open = await page.evaluate((s) => window.__bench.mount(s), subject);
      const { render } = await page.evaluate(() => window.__bench.phases());
      // Let the start-up work (the preview's first conversion and fill) settle.
      const settle = await page.evaluate(() => window.__bench.settled());
      const { latencies, handling } = await typeRound(page, keysPerRound);
      const f = figures[subject];
      f.open.push(open);
      f.render.push(render);
      f.typing.push(latencies);
      f.handling.push(handling);
      f.settle.push(subject === 'bare' ? bareFill : settle);
    }
  }
  await page.evaluate(() => window.__bench.unmount());
  return { chars, figures };
}

const p95 = (rows) => rows.map((r) => percentile(r, 95));

try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 860 } });
  await page.goto(server.url);
  await page.waitForFunction(() => !!window.__bench);

  const load = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');
  console.log(`load average at the start: ${load()} (${os.cpus().length} cores)`);
  const big = await measure(page, 1_000_000);
  const { product: p, bare: b, bareFont: bf } = big.figures;
  console.log(`document: ${big.chars} code units (about 1 MB of UTF-8); ${rounds} rounds of ${keysPerRound} keys per subject, a key every 100 ms`);
  console.log(`bare = the library's bare view with line wrapping; bare+font = the same with the product's editor font, size and line height`);
  console.log(`open, mount to first paint: product median ${ms(median(p.open))}, bare ${ms(median(b.open))}, bare+font ${ms(median(bf.open))}; ratio to bare ${ratioText(p.open, b.open)}, to bare+font ${ratioText(p.open, bf.open)} (goal ≤ 1.5×)`);
  console.log(`  of which the mount's script work (to the end of the render and its effects): product ${ms(median(p.render))}, bare ${ms(median(b.render))}, bare+font ${ms(median(bf.render))}`);
  console.log(`first mount (code not yet compiled), not in the ratio: product ${ms(p.cold)}, bare ${ms(b.cold)}, bare+font ${ms(bf.cold)}`);
  console.log(
    `preview's first fill, mount to its last change: product median ${ms(median(p.settle))}; reference (the same conversion on the page, the HTML whole as a plain frame's document, to its first paint) ${ms(median(b.settle))}; ratio ${ratioText(p.settle, b.settle)}`,
  );
  const typing = (x) => `${ms(percentile(x.typing.flat(), 95))} (median ${ms(median(x.typing.flat()))})`;
  console.log(
    `typing, keydown to next paint, p95 over ${p.typing.flat().length} keys each: product ${typing(p)}, bare ${typing(b)}, bare+font ${typing(bf)}; per-round ratio of p95 to bare ${ratioText(p95(p.typing), p95(b.typing))}, to bare+font ${ratioText(p95(p.typing), p95(bf.typing))} (goal ≤ 1.5×)`,
  );
  const work = (x) => `${ms(percentile(x.handling.flat(), 95))} (median ${ms(median(x.handling.flat()))})`;
  console.log(`script work per key, p95: product ${work(p)}, bare ${work(b)}, bare+font ${work(bf)}`);

  const small = await measure(page, 100_000);
  const s = small.figures;
  console.log(
    `100 KB (${small.chars} code units): script work per key, p95: product ${work(s.product)} (goal ≤ 4 ms), bare ${work(s.bare)}, bare+font ${work(s.bareFont)}; per-round ratio of p95 to bare ${ratioText(p95(s.product.handling), p95(s.bare.handling))}, to bare+font ${ratioText(p95(s.product.handling), p95(s.bareFont.handling))}`,
  );
  console.log(`load average at the end: ${load()}`);
  console.log('The machine is shared with other builds; figures vary with its load.');
} finally {
  await browser.close();
  server.close();
}
