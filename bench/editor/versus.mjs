// Opening a 1 MB document in this tree's page and in another commit's
// (BASE_REF, default main), taking turns in one run: one browser, one tab,
// the page loaded from the other build's server at each turn. Per build the
// product's mount to first paint against bareFont's; then this build's
// product against the other's, pair by pair. VERSIONS=n first stores n local
// versions of the document (a saved long file has them). Each product mount
// is left 2 s before the next (the preview's first fill is not waited for).
// WHAT=typing: typing instead (keydown to the next paint, a key every 100 ms,
// KEYS keys a turn), the product's preview first filled, then bareFont on
// the same page; per turn the p95 of its keys.
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync } from 'node:fs';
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
const build = resolve(root, process.env.BUILD ?? 'build');
const baseRef = process.env.BASE_REF ?? 'main';
const rounds = Number(process.env.ROUNDS ?? 5);
const pairs = Number(process.env.PAIRS ?? 3);
const versions = Number(process.env.VERSIONS ?? 0);
const typing = process.env.WHAT === 'typing';
const keys = Number(process.env.KEYS ?? 40);

function buildPage(sourceRoot, out) {
  execFileSync('npx', ['vite', 'build', '--config', join(sourceRoot, 'bench/editor/vite.config.ts')], {
    cwd: sourceRoot,
    stdio: 'inherit',
    env: { ...process.env, BENCH_OUT: out },
  });
}

// The other commit's sources go under the build folder (its modules resolve
// from this tree's node_modules, one folder up the path).
const baseSource = join(build, 'bench-versus-source');
rmSync(baseSource, { recursive: true, force: true });
mkdirSync(baseSource, { recursive: true });
execFileSync('bash', ['-c', `git -C '${root}' archive '${baseRef}' | tar -x -C '${baseSource}'`], { stdio: 'inherit' });
const pages = { this: join(build, 'bench-versus-this'), base: join(build, 'bench-versus-base') };
buildPage(root, pages.this);
buildPage(baseSource, pages.base);

const servers = { this: await serve(pages.this), base: await serve(pages.base) };
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: false,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--window-size=1400,900'],
});
const load = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');

async function storeVersions(page, n) {
  await page.evaluate((count) => {
    const doc = JSON.parse(localStorage.getItem('velmora-draft-unsaved')).content;
    const list = Array.from({ length: count }, (_, i) => ({ at: i + 1, name: '未命名.md', content: doc.slice(0, doc.length - i) }));
    localStorage.setItem('markdown-versions-unsaved', JSON.stringify(list));
  }, n);
}

try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 860 } });
  console.log(`load average at the start: ${load()} (${os.cpus().length} cores); this tree against ${baseRef}`);
  const figures = { this: { product: [], bareFont: [] }, base: { product: [], bareFont: [] } };
  const once = async (subject) => {
    const open = await page.evaluate((s) => window.__bench.mount(s), subject);
    await sleep(subject === 'product' ? 2000 : 0);
    await page.evaluate(() => window.__bench.unmount());
    await sleep(500);
    return open;
  };
  const typed = { this: { product: [], bareFont: [] }, base: { product: [], bareFont: [] } };
  // One subject mounted and typed into (the product once its preview is filled): each key's latency.
  const typeInto = async (subject) => {
    await page.evaluate((s) => window.__bench.mount(s), subject);
    if (subject === 'product') await page.evaluate(() => window.__bench.settled());
    const { latencies } = await typeRound(page, keys);
    await page.evaluate(() => window.__bench.unmount());
    return latencies;
  };
  for (let round = 0; round < rounds; round++) {
    for (const which of round % 2 ? ['base', 'this'] : ['this', 'base']) {
      await page.goto(servers[which].url);
      await page.waitForFunction(() => !!window.__bench);
      await page.evaluate(() => window.__bench.prepare(1_000_000));
      if (typing) {
        for (const subject of round % 2 ? ['bareFont', 'product'] : ['product', 'bareFont']) typed[which][subject].push(await typeInto(subject));
        console.log(`round ${round + 1}, ${which === 'this' ? 'this tree' : baseRef}: load ${load()}`);
        continue;
      }
      if (versions > 0) await storeVersions(page, versions);
      // The first mount of each subject on a fresh page also compiles its code.
      await once('product');
      await once('bareFont');
      for (let i = 0; i < pairs; i++) {
        for (const subject of (i + round) % 2 ? ['bareFont', 'product'] : ['product', 'bareFont']) figures[which][subject].push(await once(subject));
      }
    }
  }
  if (typing) {
    const p95 = (rows) => rows.map((r) => percentile(r, 95));
    for (const which of ['this', 'base']) {
      const t = typed[which];
      const line = (x) => `p95 ${ms(percentile(x.flat(), 95))}, median per key ${ms(median(x.flat()))}`;
      console.log(`${which === 'this' ? 'this tree' : baseRef}, typing: product ${line(t.product)}; bareFont ${line(t.bareFont)}; per-turn ratio of p95 ${ratioText(p95(t.product), p95(t.bareFont))}`);
    }
    console.log(`typing, this tree's product against ${baseRef}'s, per-turn p95: ${ratioText(p95(typed.this.product), p95(typed.base.product))}`);
  } else {
    for (const which of ['this', 'base']) {
      const f = figures[which];
      console.log(`${which === 'this' ? 'this tree' : baseRef}: product median ${ms(median(f.product))}, bareFont ${ms(median(f.bareFont))}; ratio ${ratioText(f.product, f.bareFont)}`);
    }
    console.log(`this tree's product against ${baseRef}'s: ${ratioText(figures.this.product, figures.base.product)}`);
  }
  console.log(`load average at the end: ${load()}`);
} finally {
  await browser.close();
  for (const s of Object.values(servers)) s.close();
}
