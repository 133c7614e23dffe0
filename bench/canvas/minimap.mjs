// The 120-step pan (and the drag) of the board benchmark on the board of 1,000
// modules, once with the minimap shown and once with it switched off, in the
// same page of the real program. The one that goes first alternates; each
// round gives one ratio. Goal: the minimap costs the pan at most 1.2 ×.
import { board, compareSetups, load, runs } from './board.mjs';

async function withMinimap(app, shown) {
  if (shown) return;
  await app.execute(() => window.__velmoraCanvas.setToggle('minimap', false));
  for (const end = Date.now() + 10000; Date.now() < end; ) {
    if (await app.execute(() => !document.querySelector('[data-minimap]'))) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('the minimap stayed');
}

const large = board(1000);
await compareSetups(
  ['on', 'off'],
  async (page, key) => {
    await load(page, large);
    const drawn = await page.execute(() => !!document.querySelector('[data-minimap]'));
    if (!drawn) throw new Error('the minimap is not drawn on a fresh board');
    await withMinimap(page, key === 'on');
  },
  (gesture, med, ratio) =>
    `minimap, board ${gesture} at 1,000 modules, 120 steps paced at 60 a second: shown ${med('on', 'total').toFixed(0)} ms vs off ${med('off', 'total').toFixed(0)} ms; ` +
    `ratio ${ratio('total')} (${runs} pairs${gesture === 'pan' ? '; goal ≤ 1.2×' : ''}). ` +
    `Work of one step: ${med('on', 'step').toFixed(2)} ms vs ${med('off', 'step').toFixed(2)} ms, ratio ${ratio('step')}`,
  ['pan', 'drag'],
);
