// A drag of 120 pointer steps and a pan of 120 steps, one step a frame, on a
// board of 1,000 modules and on a board of one module, in the same page of the
// real program. Each round times both boards (the one that goes first
// alternates) and gives one ratio per gesture; the goal is that the large
// board keeps the frame rate: at most 1.25 × the one-module time.
import { pathToFileURL } from 'node:url';
import * as harness from '../../tests/e2e/desktop/harness.mjs';

export const runs = Number(process.env.RUNS ?? 8);
const steps = 120;

const dragged = { id: 'drag-me', kind: 'notes', title: '拖我', x: 0, y: 0, w: 240, h: 160, z: 2000 };
export function board(count) {
  const modules = [];
  // Spread over the whole world, overlapping: 32 columns 100 px apart.
  for (let i = 0; i < count - 1; i += 1) {
    modules.push({ id: `n-${i}`, kind: i % 5 === 0 ? 'image' : 'notes', title: `便签 ${i}`, x: -1600 + (i % 32) * 100, y: -1600 + Math.floor(i / 32) * 100, w: 140, h: 120, z: i + 1 });
  }
  modules.push(dragged);
  const frames = count > 1 ? Array.from({ length: 20 }, (_, k) => ({ id: `frame-${k + 1}`, title: `屏 ${k + 1}`, x: -1600 + k * 150, y: -1600, w: 415, h: 737 })) : [];
  const edges = count > 1 ? Array.from({ length: 200 }, (_, k) => ({ from: `n-${k}`, to: `n-${k + 1}`, label: '关联' })) : [];
  return { modules, frames, edges, view: { x: 500, y: 300, scale: 1 }, notes: '' };
}

export function quantile(sorted, q) {
  const at = (sorted.length - 1) * q;
  const lo = Math.floor(at);
  return sorted[lo] + (sorted[Math.ceil(at)] - sorted[lo]) * (at - lo);
}

export async function load(app, ws) {
  await app.execute((text) => {
    // Through the storage layer: a workspace the page still holds must not be written over this one.
    const storage = window.__velmoraAutomation.storage;
    storage.storageSetString('velmora-workspace', text);
    storage.storageSetString('velmora-app-mode', 'publish');
    window.__velmoraLeaving = true;
    location.reload();
  }, JSON.stringify(ws));
  // The page going away never counts; a query during the reload may fail.
  for (const end = Date.now() + 60000; Date.now() < end; ) {
    const ready = await app.execute(() => !window.__velmoraLeaving && !!document.querySelector('[data-module-id="drag-me"]')).catch(() => false);
    if (ready) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const seen = await app
    .execute(() => ({
      leaving: !!window.__velmoraLeaving,
      mode: document.querySelector('[data-testid="app-root"]')?.dataset.shellMode ?? null,
      modules: document.querySelectorAll('[data-module-id]').length,
      stored: (localStorage.getItem('velmora-workspace') ?? '').length,
    }))
    .catch((e) => String(e));
  throw new Error(`the board did not show: ${JSON.stringify(seen)}`);
}

/**
 * Both gestures in the page. The steps are paced at 60 a second (the engine
 * serves no animation frames to a window under Xvfb, and its timers come late
 * on a loaded machine, so the pace is the clock read between task yields):
 * step i is sent at i × 16.7 ms, or at once when the work before it ran late.
 * After each step the page's own work is awaited (the render the step caused,
 * then style and layout), and its time kept. Total: from the first step to the
 * end of the last step's work.
 */
export function gestures(app) {
  return app.executeAsync((steps, done) => {
    const frameMs = 1000 / 60;
    const nextTask = () =>
      new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
      });
    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const mouse = (type, target, x, y, button) =>
      target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, button, buttons: type === 'mouseup' ? 0 : button === 1 ? 4 : 1, clientX: x, clientY: y }));
    const module = () => document.querySelector('[data-module-id="drag-me"]');
    async function settle() {
      await nextTask();
      await nextTask();
      module().getBoundingClientRect();
    }
    async function paced(target, button, dx, dy) {
      const r = target.getBoundingClientRect();
      const x = r.left + 40;
      const y = r.top + 40;
      mouse('mousedown', target, x, y, button);
      await settle();
      await sleep(50);
      const work = [];
      const t0 = performance.now();
      for (let i = 1; i <= steps; i += 1) {
        while (performance.now() < t0 + i * frameMs) await nextTask();
        const s = performance.now();
        mouse('mousemove', window, x + i * dx, y + i * dy, button);
        await settle();
        work.push(performance.now() - s);
      }
      const total = performance.now() - t0;
      mouse('mouseup', window, x + steps * dx, y + steps * dy, button);
      await settle();
      work.sort((a, b) => a - b);
      return { total, step: work[Math.floor(work.length / 2)] };
    }
    (async () => {
      const drag = await paced(module(), 0, 3, 1);
      // A middle-button press pans from anywhere, modules included.
      const pan = await paced(document.querySelector('[data-canvas-root]'), 1, -2, 1);
      return { drag, pan };
    })().then(done, (e) => done({ error: String(e) }));
  }, steps);
}

/** The start writes the canvas it read; the boards loaded here must come after that. */
export async function startWritten(app) {
  for (const end = Date.now() + 60000; ; ) {
    const written = await app.execute(() => localStorage.getItem('velmora-workspace') !== null).catch(() => false);
    if (written) return;
    if (Date.now() > end) throw new Error('the start-up write did not come');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/**
 * One warm-up of each variant, then `runs` rounds of both, the one that goes
 * first alternating. `prepare(app, key)` loads the variant's page and sets it up.
 */
export async function pairedRounds(app, keys, prepare) {
  for (const key of keys) {
    await prepare(app, key);
    await gestures(app);
  }
  const rounds = [];
  for (let i = 0; i < runs; i += 1) {
    const order = i % 2 === 0 ? keys : [...keys].reverse();
    const round = {};
    for (const key of order) {
      await prepare(app, key);
      const r = await gestures(app);
      if (r.error) throw new Error(r.error);
      round[key] = r;
    }
    rounds.push(round);
  }
  return rounds;
}

/** Median, quartiles and range of a list of ratios. */
export function ratioSpread(values) {
  const v = values.slice().sort((a, b) => a - b);
  return `median ${quantile(v, 0.5).toFixed(2)}×, p25–p75 ${quantile(v, 0.25).toFixed(2)}–${quantile(v, 0.75).toFixed(2)}, min–max ${v[0].toFixed(2)}–${v.at(-1).toFixed(2)}`;
}

/**
 * One driven session: rounds alternating between two set-ups of the board, then a line per gesture from
 * `describe(gesture, med, ratio)`, where `med(key, measure)` is a median and `ratio(measure)` the spread of
 * first set-up over second.
 */
export async function compareSetups(keys, prepare, describe, gestureOrder = ['drag', 'pan']) {
  await harness.startDriver();
  const app = await harness.openApp();
  await app.setTimeout({ script: 600_000 });
  try {
    await startWritten(app);
    const rounds = await pairedRounds(app, keys, prepare);
    for (const gesture of gestureOrder) {
      const med = (k, m) => quantile(rounds.map((r) => r[k][gesture][m]).sort((a, b) => a - b), 0.5);
      const ratio = (m) => ratioSpread(rounds.map((r) => r[keys[0]][gesture][m] / r[keys[1]][gesture][m]));
      console.log(describe(gesture, med, ratio));
    }
  } finally {
    await app.deleteSession().catch(() => {});
    harness.stopDriver();
  }
}

// Run directly; the minimap and palette benchmarks take the pieces above.
if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const large = board(1000);
  const small = board(1);
  await compareSetups(
    ['large', 'small'],
    (page, which) => load(page, which === 'large' ? large : small),
    (gesture, med, ratio) =>
      `board ${gesture}, ${steps} steps paced at 60 a second: 1,000 modules ${med('large', 'total').toFixed(0)} ms vs one module ${med('small', 'total').toFixed(0)} ms; ` +
      `ratio ${ratio('total')} (${runs} pairs; goal ≤ 1.25×). ` +
      `Work of one step (render, style, layout): ${med('large', 'step').toFixed(2)} ms vs ${med('small', 'step').toFixed(2)} ms, ` +
      `ratio ${ratio('step')}`,
  );
}
