// 4,000 log lines at 1,000 a second into the open AI image panel (with the task
// strip), against the same lines appended to a plain list element, in one
// Chromium page. Per round and subject: the page's main-thread time over the
// burst (the browser's own task accounting: script, style, layout and paint),
// divided by the number of lines, and the long tasks (over 50 ms) seen during
// it. Subjects alternate round by round; figures are pairwise ratios with their
// spread.
import { execFileSync } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../lib/serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const out = join(resolve(root, process.env.BUILD ?? 'build'), 'bench-aipanel');
const rounds = Number(process.env.ROUNDS ?? 7);
const lines = Number(process.env.LINES ?? 4000);
const perSecond = Number(process.env.RATE ?? 1000);

const sorted = (values) => [...values].sort((a, b) => a - b);
const quantile = (values, q) => {
  const s = sorted(values);
  const at = (s.length - 1) * q;
  return s[Math.floor(at)] + (s[Math.ceil(at)] - s[Math.floor(at)]) * (at - Math.floor(at));
};
const fmt = (x, digits = 3) => x.toFixed(digits);

execFileSync('npx', ['vite', 'build', '--config', join(here, 'vite.config.ts')], {
  cwd: root,
  stdio: 'inherit',
  env: { ...process.env, BENCH_OUT: out },
});
const server = await serve(out);
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--window-size=1400,900'],
});

try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  const busy = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value * 1000;
  };
  await page.goto(server.url);
  await page.waitForFunction(() => !!window.__bench);

  const figures = { panel: [], list: [] };
  const longest = { panel: [], list: [] };
  // One round of each to warm up, not counted.
  for (let round = -1; round < rounds; round++) {
    const order = round % 2 === 0 ? ['panel', 'list'] : ['list', 'panel'];
    for (const subject of order) {
      await page.evaluate((s) => (s === 'panel' ? window.__bench.mountPanel() : window.__bench.mountList()), subject);
      const before = await busy();
      const result = await page.evaluate(([n, r]) => window.__bench.burst(n, r), [lines, perSecond]);
      const after = await busy();
      const shown = await page.evaluate(() => window.__bench.shown());
      await page.evaluate(() => window.__bench.unmount());
      if (subject === 'panel' && shown !== 40) throw new Error(`the panel shows ${shown} log rows, not 40`);
      if (round < 0) continue;
      figures[subject].push((after - before) / lines);
      longest[subject].push(Math.max(0, ...result.longTasks));
    }
  }
  const ratios = figures.panel.map((p, i) => p / figures.list[i]);
  console.log(`${lines} log lines at ${perSecond} a second (a batch every 200 ms, one event per line), ${rounds} rounds, subjects alternating`);
  console.log(
    `main-thread time per line: panel median ${fmt(quantile(figures.panel, 0.5))} ms, plain list ${fmt(quantile(figures.list, 0.5))} ms; ` +
      `ratio median ${fmt(quantile(ratios, 0.5), 2)} x (min ${fmt(sorted(ratios)[0], 2)}, max ${fmt(sorted(ratios).at(-1), 2)}) (goal <= 3 x: ${quantile(ratios, 0.5) <= 3 ? 'met' : 'MISSED'})`,
  );
  const worst = Math.max(...longest.panel);
  console.log(
    `longest task during a burst: panel ${fmt(worst, 1)} ms (rounds: ${longest.panel.map((x) => fmt(x, 0)).join(', ')}), plain list ${fmt(Math.max(...longest.list), 1)} ms (rounds: ${longest.list.map((x) => fmt(x, 0)).join(', ')}) (goal: none over 50 ms: ${worst <= 50 ? 'met' : 'MISSED'})`,
  );
  console.log('Headless Chromium on a machine shared with other builds; figures vary with its load.');
} finally {
  await browser.close();
  server.close();
}
