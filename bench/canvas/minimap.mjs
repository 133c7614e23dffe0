// The 120-step pan (and the drag) of the board benchmark on the board of 1,000
// modules, once with the minimap shown and once with it switched off, in the
// same page of the real program. The one that goes first alternates; each
// round gives one ratio. Goal: the minimap costs the pan at most 1.2 ×.
import * as harness from '../../tests/e2e/desktop/harness.mjs';
import { board, load, pairedRounds, quantile, ratioSpread, runs, startWritten } from './board.mjs';

async function withMinimap(app, shown) {
  if (shown) return;
  await app.execute(() => window.__velmoraCanvas.setToggle('minimap', false));
  for (const end = Date.now() + 10000; Date.now() < end; ) {
    if (await app.execute(() => !document.querySelector('[data-minimap]'))) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('the minimap stayed');
}

await harness.startDriver();
const app = await harness.openApp();
await app.setTimeout({ script: 600_000 });
try {
  await startWritten(app);
  const large = board(1000);
  const rounds = await pairedRounds(app, ['on', 'off'], async (page, key) => {
    await load(page, large);
    const drawn = await page.execute(() => !!document.querySelector('[data-minimap]'));
    if (!drawn) throw new Error('the minimap is not drawn on a fresh board');
    await withMinimap(page, key === 'on');
  });
  const spread = ratioSpread;
  for (const gesture of ['pan', 'drag']) {
    const med = (k, m) => quantile(rounds.map((r) => r[k][gesture][m]).sort((a, b) => a - b), 0.5);
    console.log(
      `minimap, board ${gesture} at 1,000 modules, 120 steps paced at 60 a second: shown ${med('on', 'total').toFixed(0)} ms vs off ${med('off', 'total').toFixed(0)} ms; ` +
        `ratio ${spread(rounds.map((r) => r.on[gesture].total / r.off[gesture].total))} (${runs} pairs${gesture === 'pan' ? '; goal ≤ 1.2×' : ''}). ` +
        `Work of one step: ${med('on', 'step').toFixed(2)} ms vs ${med('off', 'step').toFixed(2)} ms, ratio ${spread(rounds.map((r) => r.on[gesture].step / r.off[gesture].step))}`,
    );
  }
} finally {
  await app.deleteSession().catch(() => {});
  harness.stopDriver();
}
