// The 120-step drag (and the pan) of the board benchmark on the board of 1,000
// modules, once with the command palette mounted (closed, its list rebuilt on
// every render of the root component) and once with it taken out, in the same
// page of the real program. The one that goes first alternates; each round
// gives one ratio. Goal: the palette costs the drag at most 1.05 ×.
import { board, compareSetups, load, runs } from './board.mjs';

// A fresh page has the palette mounted; the switch lasts until the next load.
async function withPalette(app, mounted) {
  if (!(await app.execute(() => !!window.__velmoraPalette))) throw new Error('no palette switch: not a driven page?');
  await app.execute((on) => window.__velmoraPalette.setMounted(on), mounted);
}

const large = board(1000);
await compareSetups(
  ['on', 'off'],
  async (page, key) => {
    await load(page, large);
    await withPalette(page, key === 'on');
  },
  (gesture, med, ratio) =>
    `palette, board ${gesture} at 1,000 modules, 120 steps paced at 60 a second: mounted ${med('on', 'total').toFixed(0)} ms vs taken out ${med('off', 'total').toFixed(0)} ms; ` +
    `ratio ${ratio('total')} (${runs} pairs${gesture === 'drag' ? '; goal ≤ 1.05×' : ''}). ` +
    `Work of one step: ${med('on', 'step').toFixed(2)} ms vs ${med('off', 'step').toFixed(2)} ms, ratio ${ratio('step')}`,
);
