// The presentation's 420 ms glide on a board of 1,000 modules against the
// same glide on a board of one module (both with the same 20 frames, so the
// same keyframes), alternating, in one session of the real program. Per glide
// it counts the animation frames the engine serves from the step to the end
// of the glide, and times the step itself (the key press, the render it
// causes, style and layout). Goal: the large board gets at least 80 % of the
// one-module board's frames.
import * as harness from '../../tests/e2e/desktop/harness.mjs';
import { quantile } from '../lib/ratios.mjs';

const runs = Number(process.env.RUNS ?? 8);
const glidesPerRun = 7;

function board(count) {
  const modules = [];
  for (let i = 0; i < count; i += 1) {
    modules.push({ id: `n-${i}`, kind: i % 5 === 0 ? 'image' : 'notes', title: `便签 ${i}`, x: -1600 + (i % 32) * 100, y: -1600 + Math.floor(i / 32) * 100, w: 140, h: 120, z: i + 1 });
  }
  const frames = Array.from({ length: 20 }, (_, k) => ({ id: `frame-${k + 1}`, title: `屏 ${k + 1}`, x: -1600 + k * 150, y: -1600, w: 415, h: 737 }));
  const edges = count > 1 ? Array.from({ length: 200 }, (_, k) => ({ from: `n-${k}`, to: `n-${k + 1}`, label: '关联' })) : [];
  return { modules, frames, edges, view: { x: 500, y: 300, scale: 1 }, notes: '' };
}

async function load(app, ws) {
  await app.execute((text) => {
    // Through the storage layer, so that no workspace the page still holds back is written over ours.
    const storage = window.__velmoraAutomation.storage;
    storage.storageSetJson('velmora-workspace', JSON.parse(text));
    storage.storageSetString('velmora-app-mode', 'publish');
    window.__velmoraLeaving = true;
    location.reload();
  }, JSON.stringify(ws));
  const last = ws.modules.at(-1).id;
  let seen;
  for (const end = Date.now() + 60000; Date.now() < end; ) {
    seen = await app
      .execute((id) => (window.__velmoraLeaving ? -1 : document.querySelector(`[data-module-id="${id}"]`) ? document.querySelectorAll('[data-module-id]').length : -2), last)
      .catch(() => -3);
    if (seen > 0) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`the board did not show (${seen})`);
}

/** Starts presenting, then steps through the keyframes: frames served and the step's own time per glide. */
function glides(app) {
  return app.executeAsync((count, done) => {
    const nextTask = () =>
      new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
      });
    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const key = (k) => window.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true }));
    const world = () => document.querySelector('[data-canvas-world]');
    async function glide(k) {
      let frames = 0;
      let counting = true;
      const tick = () => {
        if (!counting) return;
        frames += 1;
        requestAnimationFrame(tick);
      };
      const t0 = performance.now();
      key(k);
      await nextTask();
      getComputedStyle(world()).transform;
      const work = performance.now() - t0;
      requestAnimationFrame(tick);
      // The glide's length by the clock, whatever the timers' lateness.
      while (performance.now() - t0 < 420) await sleep(5);
      counting = false;
      // Let the glide's end (a timer) land before the next step.
      while (world().style.transition !== '') await sleep(10);
      return { frames, work };
    }
    (async () => {
      const out = [await glide('z')];
      for (let i = 1; i < count; i += 1) out.push(await glide('ArrowRight'));
      key('Escape');
      await nextTask();
      return out;
    })().then(done, (e) => done({ error: String(e) }));
  }, glidesPerRun);
}

await harness.startDriver();
const app = await harness.openApp();
await app.setTimeout({ script: 600_000 });
try {
  // The start writes the canvas it read; ours must come after that, or the page going away would write it back.
  for (const end = Date.now() + 30000; Date.now() < end; ) {
    if (await app.execute(() => localStorage.getItem('velmora-workspace') !== null).catch(() => false)) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const large = board(1000);
  const small = board(1);
  for (const ws of [large, small]) {
    await load(app, ws);
    await glides(app);
  }
  const rounds = [];
  for (let i = 0; i < runs; i += 1) {
    const order = i % 2 === 0 ? ['large', 'small'] : ['small', 'large'];
    const round = {};
    for (const which of order) {
      await load(app, which === 'large' ? large : small);
      const r = await glides(app);
      if (r.error) throw new Error(r.error);
      round[which] = r;
    }
    rounds.push(round);
  }
  const sorted = (values) => values.filter(Number.isFinite).sort((a, b) => a - b);
  const spread = (values) => {
    const v = sorted(values);
    if (v.length === 0) return 'no finite ratio';
    return `median ${quantile(v, 0.5).toFixed(2)}×, p25–p75 ${quantile(v, 0.25).toFixed(2)}–${quantile(v, 0.75).toFixed(2)}, min–max ${v[0].toFixed(2)}–${v.at(-1).toFixed(2)} (${v.length} of ${values.length} rounds)`;
  };
  // A glide gets only a few frames under Xvfb: each round's ratio is taken over its glides together. The first
  // glide of a round enters the presentation (every module view turns frozen then); the others are steps.
  const kinds = { step: (list) => list.slice(1), entry: (list) => list.slice(0, 1) };
  for (const [kind, pick] of Object.entries(kinds)) {
    const framesOf = (round, k) => pick(round[k]).reduce((sum, g) => sum + g.frames, 0);
    const total = (k) => rounds.reduce((sum, r) => sum + framesOf(r, k), 0);
    const count = runs * pick(rounds[0].large).length;
    const works = (k) => sorted(rounds.flatMap((r) => pick(r[k]).map((g) => g.work)));
    const pairs = rounds.flatMap((r) => pick(r.large).map((g, i) => g.work / pick(r.small)[i].work));
    console.log(
      `presentation glide (420 ms, ${kind}), frames served per glide: 1,000 modules ${(total('large') / count).toFixed(2)} vs one module ${(total('small') / count).toFixed(2)} ` +
        `(${count} glides each); ratio per round ${spread(rounds.map((r) => framesOf(r, 'large') / framesOf(r, 'small')))}, of the totals ${(total('large') / total('small')).toFixed(2)}×; goal ≥ 0.80×. ` +
        `Work of the step (key, render, style): ${quantile(works('large'), 0.5).toFixed(2)} ms vs ${quantile(works('small'), 0.5).toFixed(2)} ms, ratio ${spread(pairs).replace('rounds', 'glides')}`,
    );
  }
} finally {
  await app.deleteSession().catch(() => {});
  harness.stopDriver();
}
