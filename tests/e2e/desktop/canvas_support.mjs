// What the board's desktop tests share: opening the program on a stored
// workspace, reading what it stored, pointer drags measured from the board's
// corner, and leaving the program.
import { endSession, processGone, sessionWindow, waitFor } from './lifecycle_support.mjs';

export const note = (x, y, extra = {}) => ({ kind: 'notes', title: extra.id ?? 'n', w: 200, h: 150, z: 1, x, y, ...extra });
/** JSON with the members of every object in sorted order: the page's objects come back in another order. */
export const canon = (value) => JSON.stringify(value, (_k, v) => (v && typeof v === 'object' && !Array.isArray(v) ? Object.fromEntries(Object.entries(v).sort(([a], [b]) => (a < b ? -1 : 1))) : v));
export const layout = (parts) => ({ modules: [], frames: [], edges: [], view: { x: 0, y: 0, scale: 1 }, notes: '', ...parts });

// Read through the storage layer, as any reader in the page reads: a workspace
// held back during a gesture is written first.
export const stored = (app) => app.execute(() => window.__velmoraAutomation.storage.storageGetJson('velmora-workspace', null));
// Storage as it stands, with nothing written first.
export const storedNow = (app) => app.execute(() => JSON.parse(localStorage.getItem('velmora-workspace') ?? 'null'));
export const moduleOf = async (app, id) => (await stored(app)).modules.find((m) => m.id === id);
// The page marks itself before it reloads, so the board of the page going away never counts.
// A start on a machine loaded by other builds has taken more than 15 s.
export const boardShown = (app) =>
  waitFor('the board of the new page', () => app.execute(() => !window.__velmoraLeaving && !!document.querySelector('[data-canvas-root]')), 60000);

/** The root's top-left corner in the page: canvas points are measured from it. */
export const rootOrigin = (app) =>
  app.execute(() => {
    const r = document.querySelector('[data-canvas-root]').getBoundingClientRect();
    return { x: r.left, y: r.top };
  });

/**
 * The inspector opens with every page; these tests measure the board without
 * it (its column would take 268 px of the board's width) unless they ask for it.
 */
async function inspectorAsAsked(app, inspector) {
  if (inspector) return;
  await app.execute(() => document.querySelector('[data-canvas-inspector] button[title="收起检查器"]')?.click());
  await waitFor('the inspector closed', () => app.execute(() => !document.querySelector('[data-canvas-inspector]')));
}

/** Opens the program in publish mode, with the given workspace stored first (none: what storage holds). */
export async function openBoard(openApp, workspace, { inspector = false } = {}) {
  const app = await openApp();
  // A start that fails here ends its session, so the tests after it get one of their own.
  try {
    const { pid, win } = await sessionWindow();
    // The start writes the canvas it read; ours must come after that.
    await waitFor('the start-up write', () => app.execute(() => localStorage.getItem('velmora-workspace') !== null), 60000);
    await app.execute((ws) => {
      // Through the storage layer, so that no workspace the page still holds is written over ours.
      const storage = window.__velmoraAutomation.storage;
      if (ws) storage.storageSetJson('velmora-workspace', ws);
      storage.storageSetString('velmora-app-mode', 'publish');
      window.__velmoraLeaving = true;
      location.reload();
    }, workspace ?? null);
    await boardShown(app);
    await inspectorAsAsked(app, inspector);
    return { app, pid, win };
  } catch (failure) {
    await endSession(app);
    throw failure;
  }
}

/** Replaces the stored workspace and starts the page again on it. */
export async function reloadWith(app, workspace, { inspector = false } = {}) {
  await app.execute((ws) => {
    window.__velmoraAutomation.storage.storageSetJson('velmora-workspace', ws);
    window.__velmoraLeaving = true;
    location.reload();
  }, workspace);
  await boardShown(app);
  await inspectorAsAsked(app, inspector);
}

/** A press at a canvas point, moves by (dx, dy) in steps, and (unless asked not to) the release. */
export async function dragAt(app, at, dx, dy, { release = true } = {}) {
  const o = await rootOrigin(app);
  const x = Math.round(o.x + at.x);
  const y = Math.round(o.y + at.y);
  const chain = app
    .action('pointer')
    .move({ origin: 'viewport', x, y })
    .down()
    .move({ origin: 'viewport', x: x + Math.round(dx / 2), y: y + Math.round(dy / 2), duration: 60 })
    .move({ origin: 'viewport', x: x + dx, y: y + dy, duration: 60 });
  if (release) await chain.up().perform();
  else await chain.perform(true);
}

export const release = (app) => app.action('pointer').up().perform();

/** Leaves the program without clearing its storage, as a user quitting would. */
export async function quit(app, pid) {
  await app.execute(() => void window.__velmoraBridge.invoke('confirm_close_cmd', {})).catch(() => {});
  await waitFor('the program to end', () => processGone(pid));
  await endSession(app);
}

/** A double click on the editor module's header, as a writer gives it; the module is then edited inside. */
export async function editInside(app) {
  const at = await app.execute(() => {
    const header = document.querySelector('[data-module-id="m-first"]')?.firstElementChild;
    if (!header) return null;
    const r = header.getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 3), y: Math.round(r.top + r.height / 2) };
  });
  if (!at) throw new Error('no editor module on the board');
  const inside = () =>
    app.execute(() => document.querySelector('[data-module-id="m-first"]')?.getAttribute('data-module-mode') === 'inside');
  // On a loaded machine the driver can send the second click after the
  // desktop's double-click time, and the two clicks are two single ones: the
  // double click is given again, up to three times.
  for (let attempt = 1; ; attempt++) {
    await app.action('pointer').move({ origin: 'viewport', ...at }).down().up().pause(60).down().up().perform();
    try {
      await waitFor('the editor module edited inside', inside, attempt < 3 ? 5000 : 8000);
      return;
    } catch (e) {
      if (attempt === 3) throw e;
    }
  }
}
