// The 120-step drag (and the pan) of the board benchmark on the board of 1,000
// modules, once with the command palette mounted (closed, its list rebuilt on
// every render of the root component) and once with it taken out, in the same
// page of the real program. The one that goes first alternates; each round
// gives one ratio. Goal: the palette costs the drag at most 1.05 ×.
import * as harness from '../../tests/e2e/desktop/harness.mjs';
import { board, load, pairedRounds, quantile, ratioSpread, runs, startWritten } from './board.mjs';

// A fresh page has the palette mounted; the switch lasts until the next load.
async function withPalette(app, mounted) {
  if (!(await app.execute(() => !!window.__velmoraPalette))) throw new Error('no palette switch: not a driven page?');
  await app.execute((on) => window.__velmoraPalette.setMounted(on), mounted);
}

await harness.startDriver();
const app = await harness.openApp();
await app.setTimeout({ script: 600_000 });
try {
  await startWritten(app);
  const large = board(1000);
  const rounds = await pairedRounds(app, ['on', 'off'], async (page, key) => {
    await load(page, large);
    await withPalette(page, key === 'on');
  });
  const spread = ratioSpread;
  for (const gesture of ['drag', 'pan']) {
    const med = (k, m) => quantile(rounds.map((r) => r[k][gesture][m]).sort((a, b) => a - b), 0.5);
    console.log(
      `palette, board ${gesture} at 1,000 modules, 120 steps paced at 60 a second: mounted ${med('on', 'total').toFixed(0)} ms vs taken out ${med('off', 'total').toFixed(0)} ms; ` +
        `ratio ${spread(rounds.map((r) => r.on[gesture].total / r.off[gesture].total))} (${runs} pairs${gesture === 'drag' ? '; goal ≤ 1.05×' : ''}). ` +
        `Work of one step: ${med('on', 'step').toFixed(2)} ms vs ${med('off', 'step').toFixed(2)} ms, ratio ${spread(rounds.map((r) => r.on[gesture].step / r.off[gesture].step))}`,
    );
  }
} finally {
  await app.deleteSession().catch(() => {});
  harness.stopDriver();
}
