// The board in the real window, driven by WebDriver pointer, wheel and key
// actions: the first-run layout, drags at a zoom, snapping with its guide,
// frame membership on drop, pans, the wheel, Space-drag, a locked module,
// Delete, the layout after a restart, what a pan touches in the page, a pan
// on a large board bringing modules into view, and a change the page still
// holds back kept by a reload and by a close.
import { armedClose } from './harness.mjs';
import { closeForGood, endSession, freshStorage, processGone, waitFor } from './lifecycle_support.mjs';
import { boardShown, canon, dragAt, layout, moduleOf, note, openBoard, quit, release, reloadWith, rootOrigin, stored, storedNow } from './canvas_support.mjs';

export const tests = [
  {
    name: 'first run shows the frame and its module; a drag of 100 px at 200 % moves 50 world px; the layout is back after a restart',
    async run({ openApp, assert, assertEqual }) {
      // Whatever earlier tests left on the canvas goes: this is a first run.
      await freshStorage(openApp);
      let { app, pid } = await openBoard(openApp);
      try {
        const shown = await app.execute(() => ({
          frame: !!document.querySelector('[data-frame-id="frame-first"]'),
          module: document.querySelector('[data-module-id="m-first"]')?.getAttribute('data-module-mode'),
        }));
        assertEqual(canon(shown), canon({ frame: true, module: 'arrange' }), 'the first-run frame and module');
        const first = await stored(app);
        assertEqual(first.modules.map((m) => m.id), ['m-first'], 'the first-run layout is stored');
        await reloadWith(app, { ...first, view: { x: 0, y: 0, scale: 2 } });
        // A point inside the module's box at scale 2: world (200, 300).
        await dragAt(app, { x: 400, y: 600 }, 100, 0);
        const moved = await moduleOf(app, 'm-first');
        assertEqual([moved.x, moved.y], [70, 50], 'world position after the drag');
        assertEqual(moved.frameId, 'frame-first', 'still in its frame');
        const before = await stored(app);
        await quit(app, pid);
        ({ app, pid } = await openBoard(openApp));
        assertEqual(canon(await stored(app)), canon(before), 'the stored workspace after a restart');
        const left = await app.execute(() => document.querySelector('[data-module-id="m-first"]').style.left);
        assertEqual(left, '70px', 'the module is drawn where it was left');
        assert(true);
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a drag that ends within 8 px of a left edge snaps and shows the guide; drops join the later of two frames, or leave every frame',
    async run({ openApp, assert, assertEqual }) {
      const ws = layout({
        frames: [
          { id: 'f1', title: '一', x: 0, y: 0, w: 600, h: 600 },
          { id: 'f2', title: '二', x: 300, y: 300, w: 600, h: 600 },
        ],
        modules: [note(1000, 0, { id: 'a' }), note(0, 650, { id: 'b', w: 300 })],
        view: { x: 40, y: 40, scale: 1 },
      });
      const { app, pid } = await openBoard(openApp, ws);
      try {
        // Press on a at world (1100, 75); its left edge goes to 6, next to b's left edge at 0.
        await dragAt(app, { x: 1140, y: 115 }, -994, 0, { release: false });
        // The page draws the guide after the move has reached it: on a loaded machine that is not at once.
        const during = await waitFor('the vertical guide while dragging', () =>
          app.execute(() => {
            const g = document.querySelector('[data-guide="x"]');
            return g && g.style.left;
          }),
        );
        assertEqual(during, '0px', 'the vertical guide at x 0 while dragging');
        await release(app);
        const snapped = await moduleOf(app, 'a');
        assertEqual(snapped.x, 0, 'snapped to the left edge');
        assertEqual(await app.execute(() => document.querySelector('[data-guide]')), null, 'guide gone after the release');
        assertEqual(snapped.frameId, 'f1', 'its centre (100, 75) lies in the first frame only');
        // Centre to (450, 450): inside both frames.
        await dragAt(app, { x: 140, y: 115 }, 350, 375);
        assertEqual((await moduleOf(app, 'a')).frameId, 'f2', 'the later of two overlapping frames');
        // Out to the right of both.
        await dragAt(app, { x: 490, y: 490 }, 700, -300);
        const outside = await moduleOf(app, 'a');
        assert(!('frameId' in outside), `frameId removed: ${JSON.stringify(outside)}`);
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a pan of 100 px moves the camera 100 px at any scale; one wheel step zooms about the pointer; Space-drag over a module pans and selects nothing',
    async run({ openApp, assert, assertEqual }) {
      const ws = layout({ modules: [note(100, 100, { id: 'a' })] });
      const { app, pid } = await openBoard(openApp, ws);
      try {
        for (const scale of [0.5, 2]) {
          await reloadWith(app, { ...ws, view: { x: 10, y: 20, scale } });
          await dragAt(app, { x: 900, y: 650 }, 100, -40);
          assertEqual(canon((await stored(app)).view), canon({ x: 110, y: -20, scale }), `camera after the pan at ${scale}`);
        }
        await reloadWith(app, { ...ws, view: { x: 0, y: 0, scale: 1 } });
        const o = await rootOrigin(app);
        const p = { x: 700, y: 400 };
        await app
          .action('wheel')
          .scroll({ origin: 'viewport', x: Math.round(o.x + p.x), y: Math.round(o.y + p.y), deltaY: -120 })
          .perform();
        const view = await waitFor('the zoom', async () => {
          const v = (await stored(app)).view;
          return v.scale !== 1 ? v : null;
        });
        assert(Math.abs(view.scale - 1.15) < 1e-9, `one step of 1.15: ${view.scale}`);
        assert(Math.abs((p.x - view.x) / view.scale - p.x) < 1e-6 && Math.abs((p.y - view.y) / view.scale - p.y) < 1e-6, 'the world point under the pointer stays');
        // Space held: a drag that starts on the module pans.
        await reloadWith(app, { ...ws, view: { x: 0, y: 0, scale: 1 } });
        await app.action('key').down(' ').perform(true);
        await dragAt(app, { x: 200, y: 175 }, 60, 30);
        await app.action('key').up(' ').perform();
        const after = await stored(app);
        assertEqual([after.modules[0].x, after.modules[0].y], [100, 100], 'the module stays');
        assertEqual(canon(after.view), canon({ x: 60, y: 30, scale: 1 }), 'the camera panned');
        const ring = await app.execute(() => document.querySelector('[data-module-id="a"]').className.includes('ring-accent/30'));
        assertEqual(ring, false, 'nothing selected');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a locked module gives the notice and stays; Delete removes it',
    async run({ openApp, assert, assertEqual }) {
      const ws = layout({ modules: [note(100, 100, { id: 'a', title: '封面', locked: true }), note(500, 100, { id: 'b' })] });
      const { app, pid } = await openBoard(openApp, ws);
      try {
        await dragAt(app, { x: 200, y: 175 }, 120, 80);
        const notice = '「封面」已锁定：拖动与改大小都停用，浮条上点「解锁」恢复';
        await waitFor('the lock notice', () => app.execute((t) => document.body.textContent.includes(t), notice));
        const a = await moduleOf(app, 'a');
        assertEqual([a.x, a.y], [100, 100], 'the locked module stays');
        await app.action('key').down('\uE017').up('\uE017').perform();
        const left = (await stored(app)).modules.map((m) => m.id);
        assertEqual(left, ['b'], 'Delete removed the selected locked module');
        assert(true);
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'during a pan only the world layer’s transform and the root’s background change',
    async run({ openApp, assert }) {
      const frames = [{ id: 'f1', title: '一', x: 0, y: 0, w: 415, h: 737 }];
      const modules = [note(20, 50, { id: 'a', frameId: 'f1' }), note(600, 0, { id: 'b' }), note(600, 300, { id: 'c' })];
      const { app, pid } = await openBoard(openApp, layout({ frames, modules, edges: [{ from: 'b', to: 'c', label: '关联' }] }));
      try {
        await app.execute(() => {
          const root = document.querySelector('[data-canvas-root]');
          const world = document.querySelector('[data-canvas-world]');
          window.__panMutations = [];
          window.__panObserver = new MutationObserver((records) => {
            for (const r of records) {
              const el = r.target.nodeType === 1 ? r.target : r.target.parentElement;
              const who =
                el === root ? 'root' : el === world ? 'world' : el.closest('[data-minimap]') ? 'minimap' : el.closest('[data-module-id]') ? 'module' : el.closest('[data-frame-id]') ? 'frame' : el.tagName;
              const before = r.oldValue ?? '';
              const now = r.type === 'attributes' ? el.getAttribute(r.attributeName) ?? '' : '';
              window.__panMutations.push({ who, type: r.type, name: r.attributeName, before, now });
            }
          });
          window.__panObserver.observe(root, { subtree: true, attributes: true, attributeOldValue: true, childList: true, characterData: true });
        });
        await dragAt(app, { x: 1000, y: 600 }, 150, 90);
        const seen = await app.execute(() => {
          window.__panObserver.disconnect();
          return window.__panMutations;
        });
        const stored = (await storedNow(app)).view;
        assert(stored.x === 150 && stored.y === 90, `the pan happened: ${JSON.stringify(stored)}`);
        assert(seen.some((m) => m.who === 'world'), 'the world layer moved');
        // The minimap's view rectangle follows the pan (its own test checks that nothing else there moves).
        const elsewhere = seen.filter((m) => m.who !== 'minimap' && !((m.who === 'world' || m.who === 'root') && m.type === 'attributes' && m.name === 'style'));
        assert(elsewhere.length === 0, `changes outside the world's and root's style: ${JSON.stringify(elsewhere.slice(0, 5))}`);
        // On the root only the background moved.
        const strip = (s) => s.replace(/background-(size|position):[^;]*;?/g, '').trim();
        const rootOther = seen.filter((m) => m.who === 'root' && strip(m.before) !== strip(m.now));
        assert(rootOther.length === 0, `the root changed more than its background: ${JSON.stringify(rootOther.slice(0, 3))}`);
        const stripWorld = (s) => s.replace(/transform:[^;]*;?/g, '').replace(/will-change:[^;]*;?/g, '').trim();
        const worldOther = seen.filter((m) => m.who === 'world' && stripWorld(m.before) !== stripWorld(m.now));
        assert(worldOther.length === 0, `the world layer changed more than its transform: ${JSON.stringify(worldOther.slice(0, 3))}`);
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'on a board of 1,000 modules a pan across the displayed area draws the modules it brings into view, each stacked by its z, and a click there selects one',
    async run({ openApp, assert, assertEqual }) {
      // 40 columns 80 px apart, 25 rows 100 px apart, overlapping, over the world's width; empty canvas below them.
      const at = (i) => ({ x: -1600 + (i % 40) * 80, y: -1600 + Math.floor(i / 40) * 100 });
      const modules = Array.from({ length: 1000 }, (_, i) => note(at(i).x, at(i).y, { id: `m${i}`, w: 240, z: i + 1 }));
      const start = { x: 1600, y: -600, scale: 1 };
      const { app, pid } = await openBoard(openApp, layout({ modules, view: start }));
      try {
        const size = await app.execute(() => {
          const r = document.querySelector('[data-canvas-root]').getBoundingClientRect();
          return { w: Math.round(r.width), h: Math.round(r.height) };
        });
        // A view's width and a half to the right: past the view and its margin of a quarter.
        const dx = -Math.round(1.5 * size.w);
        const view = { ...start, x: start.x + dx };
        const wanted = modules
          .filter((m) => m.x + view.x >= 0 && m.y + view.y >= 0 && m.x + m.w + view.x <= size.w && m.y + m.h + view.y <= size.h)
          .map((m) => m.id);
        assert(wanted.length >= 20, `modules wholly in the view after the pan: ${wanted.length}`);
        const displayed = (ids) =>
          app.execute((ids) => ids.filter((id) => document.querySelector(`[data-module-id="${id}"]`).style.display !== 'none'), ids);
        assertEqual(await displayed(wanted), [], 'before the pan those modules are not displayed');
        // In drags from the empty canvas below the modules, each within the window.
        const reach = size.w - 340;
        for (let left = dx; left < 0; left += reach) await dragAt(app, { x: size.w - 320, y: 500 }, Math.max(left, -reach), 0);
        assertEqual(canon((await stored(app)).view), canon(view), 'the pan happened');
        assertEqual(await displayed(wanted), wanted, 'every module wholly in the view after the pan is displayed');
        // Near its top-left corner each module lies over those before it and under none after it.
        const corners = wanted.map((id) => at(Number(id.slice(1)))).map((p) => ({ x: p.x + view.x + 10, y: p.y + view.y + 10 }));
        const hits = await app.execute((points) => {
          const root = document.querySelector('[data-canvas-root]').getBoundingClientRect();
          const world = document.querySelector('[data-canvas-world]');
          return points.map((p) => {
            const el = document.elementFromPoint(root.left + p.x, root.top + p.y);
            return el?.closest('[data-module-id]')?.dataset.moduleId ?? (world.contains(el) ? 'the world' : 'a panel');
          });
        }, corners);
        const wrong = hits.map((hit, k) => [wanted[k], hit]).filter(([id, hit]) => hit !== id && hit !== 'a panel');
        assertEqual(wrong, [], 'the pointer finds each module at its corner');
        assert(hits.filter((hit, k) => hit === wanted[k]).length >= wanted.length / 2, `most of them are not under a panel: ${hits.join(' ')}`);
        // A click on the one found nearest the middle of the board, at the point where the pointer found it.
        const off = (p) => Math.abs(p.x - size.w / 2) + Math.abs(p.y - size.h / 2);
        const k = wanted.reduce((best, id, i) => (hits[i] === id && (best < 0 || off(corners[i]) < off(corners[best])) ? i : best), -1);
        const target = wanted[k];
        await dragAt(app, corners[k], 0, 0);
        await waitFor(`the clicked module ${target} selected`, () =>
          app.execute((id) => !!document.querySelector('[data-floating-bar]') && document.querySelector(`[data-module-id="${id}"]`).className.includes('ring-accent/30'), target),
        );
        const { x, y, w, h } = await moduleOf(app, target);
        assertEqual(canon({ x, y, w, h }), canon({ ...at(Number(target.slice(1))), w: 240, h: 150 }), 'the click moved nothing');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a wheel step the page still holds back is kept by a reload at once after it, and by a close at once after it',
    async run({ openApp, assert, assertEqual }) {
      const ws = layout({ modules: [note(100, 100, { id: 'a' })], view: { x: 0, y: 0, scale: 1 } });
      let { app, pid, win } = await openBoard(openApp, ws);
      // One horizontal wheel step pans by its delta. It comes from the page here, so that the
      // reload or the close follows it within the same moment; it answers the stored camera's x.
      const installWheelStep = () =>
        app.execute(() => {
          window.__wheelStep = (dx) => {
            const root = document.querySelector('[data-canvas-root]');
            const r = root.getBoundingClientRect();
            root.dispatchEvent(new WheelEvent('wheel', { deltaX: dx, deltaY: 0, clientX: r.left + 500, clientY: r.top + 300, bubbles: true, cancelable: true }));
            return JSON.parse(localStorage.getItem('velmora-workspace')).view.x;
          };
        });
      try {
        await installWheelStep();
        const heldAtReload = await app.execute(() => {
          const before = window.__wheelStep(80);
          window.__velmoraLeaving = true;
          location.reload();
          return before;
        });
        assertEqual(heldAtReload, 0, 'the step was still held when the reload began');
        await boardShown(app);
        assertEqual((await storedNow(app)).view.x, -80, 'the step after the reload');

        await installWheelStep();
        const close = await armedClose(win);
        const heldAtClose = await app.execute(() => window.__wheelStep(40));
        await close.fire();
        assertEqual(heldAtClose, -80, 'the second step was still held when the close was asked for');
        await waitFor('the program to end', () => processGone(pid));
        await endSession(app);
        ({ app, pid, win } = await openBoard(openApp));
        assertEqual((await storedNow(app)).view.x, -120, 'the second step after the close and a new start');
        assert(true);
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
