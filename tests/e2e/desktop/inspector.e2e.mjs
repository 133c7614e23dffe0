// The inspector and the board's panels in the real window: a module selected
// by pointer and resized from the inspector, a version saved and gone back to,
// and a minimap drag that moves the view while the picture holds still.
import { closeForGood, waitFor } from './lifecycle_support.mjs';
import { canon, dragAt, layout, moduleOf, note, openBoard, release, rootOrigin, stored } from './canvas_support.mjs';

/** A press and release at a canvas point, without a move. */
async function clickAt(app, at) {
  const o = await rootOrigin(app);
  await app
    .action('pointer')
    .move({ origin: 'viewport', x: Math.round(o.x + at.x), y: Math.round(o.y + at.y) })
    .down()
    .up()
    .perform();
}

const canvasCommand = (app, kind) => app.execute((k) => window.__velmoraCanvas.command(k), kind);
const panelShown = (app) => waitFor('the versions panel', () => app.execute(() => !!document.querySelector('[data-version-panel]')));
const drawnBox = (app, id) =>
  app.execute((i) => {
    const el = document.querySelector(`[data-module-id="${i}"]`);
    return { left: el.style.left, top: el.style.top, width: el.style.width, height: el.style.height };
  }, id);

export const tests = [
  {
    name: 'a module selected by pointer is resized and renamed from the inspector; the board and the stored workspace follow',
    async run({ openApp, assertEqual }) {
      const { app, pid } = await openBoard(openApp, layout({ modules: [note(100, 100, { id: 'a', title: '封面' })] }), { inspector: true });
      try {
        await clickAt(app, { x: 200, y: 175 });
        const section = await app.$('[data-inspector-module="a"]');
        await section.waitForExist({ timeout: 8000 });
        await (await app.$('[data-inspector-reset-size]')).click();
        const resized = await waitFor('the stored size', async () => {
          const a = await moduleOf(app, 'a');
          return a.w === 360 ? a : null;
        });
        assertEqual([resized.x, resized.y, resized.w, resized.h], [100, 100, 360, 260], 'the stored module');
        assertEqual(canon(await drawnBox(app, 'a')), canon({ height: '260px', left: '100px', top: '100px', width: '360px' }), 'the board draws it');
        const size = await app.execute(() => document.querySelector('[data-inspector-size]').textContent);
        assertEqual(size, '360 × 260', 'the inspector shows the new size');

        const title = await app.$('[data-inspector-title]');
        await title.click();
        await app.keys(['End', '图']);
        await waitFor('the stored title', async () => (await moduleOf(app, 'a')).title === '封面图');
        const onBoard = await app.execute(() => document.querySelector('[data-module-id="a"]').textContent.includes('封面图'));
        assertEqual(onBoard, true, 'the board shows the new title');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a saved version brings a moved module back with "布局 + 镜头"',
    async run({ openApp, assert, assertEqual }) {
      // Right of the panel, which opens over the board's top-left corner.
      const { app, pid } = await openBoard(openApp, layout({ modules: [note(500, 100, { id: 'a' })], view: { x: 20, y: 10, scale: 1 } }));
      try {
        await canvasCommand(app, 'toggle-versions');
        await panelShown(app);
        await (await app.$('[data-version-save]')).click();
        await waitFor('the saved version', () => app.execute(() => document.querySelectorAll('[data-version-id]').length === 1));
        const kept = await app.execute(() => localStorage.getItem('velmora-canvas-versions'));
        assert(kept && kept.includes('ver-1'), `the version is stored: ${kept && kept.slice(0, 120)}`);

        // The press on the module is outside the panel: the panel closes, the drag goes on.
        await dragAt(app, { x: 620, y: 185 }, 200, 120);
        const moved = await moduleOf(app, 'a');
        assert(moved.x > 600, `the module moved: ${JSON.stringify(moved)}`);
        assertEqual(await app.execute(() => document.querySelector('[data-version-panel]')), null, 'the panel closed');

        await canvasCommand(app, 'toggle-versions');
        await panelShown(app);
        const mode = await app.execute(() => document.querySelector('[data-version-mode="all"]').getAttribute('aria-pressed'));
        assertEqual(mode, 'true', 'the panel opens on "布局 + 镜头"');
        await (await app.$('[data-version-id="ver-1"] [data-version-restore]')).click();
        const back = await waitFor('the module back', async () => {
          const a = await moduleOf(app, 'a');
          return a.x === 500 ? a : null;
        });
        assertEqual([back.x, back.y], [500, 100], 'the module is where it was saved');
        assertEqual(canon((await stored(app)).view), canon({ scale: 1, x: 20, y: 10 }), 'the camera too');
        assertEqual((await drawnBox(app, 'a')).left, '500px', 'the board draws it there');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a minimap drag moves the view; during it only the view rectangle moves in the picture',
    async run({ openApp, assert }) {
      const modules = [note(0, 0, { id: 'a' }), note(2400, 1400, { id: 'b' }), note(-800, 900, { id: 'c', kind: 'image' })];
      const frames = [{ id: 'f1', title: '一', x: 1200, y: -200, w: 415, h: 737 }];
      // With the inspector kept, the board's size stays as it was drawn.
      const { app, pid } = await openBoard(openApp, layout({ modules, frames, view: { x: 0, y: 0, scale: 0.5 } }), { inspector: true });
      try {
        // The picture is drawn again once the board's size is observed, at the engine's next rendering update,
        // which under Xvfb and load can come as late as the drag's first move: wait for an observation of our own
        // (delivered in the same update, after the board's) and for the picture to hold still before watching it.
        await app.executeAsync((done) => {
          const observer = new ResizeObserver(() => {
            observer.disconnect();
            setTimeout(done, 50);
          });
          observer.observe(document.querySelector('[data-canvas-root]'));
        });
        let last = null;
        let since = Date.now();
        await waitFor('the minimap picture settled', async () => {
          const now = await app.execute(() => document.querySelector('[data-minimap] svg')?.outerHTML ?? null);
          if (now !== last) {
            last = now;
            since = Date.now();
          }
          return now !== null && Date.now() - since >= 800;
        }, 15000);
        const picture = await app.execute(() => {
          const r = document.querySelector('[data-minimap] svg').getBoundingClientRect();
          return { x: r.left, y: r.top };
        });
        await app.execute(() => {
          const map = document.querySelector('[data-minimap]');
          window.__minimapMutations = [];
          window.__minimapObserver = new MutationObserver((records) => {
            for (const r of records) {
              const el = r.target.nodeType === 1 ? r.target : r.target.parentElement;
              const who = el.hasAttribute('data-minimap-view') ? 'view' : el === map ? 'picture' : el.getAttribute('data-minimap-module') ?? el.getAttribute('data-minimap-frame') ?? el.tagName;
              window.__minimapMutations.push({ who, type: r.type, name: r.attributeName });
            }
          });
          window.__minimapObserver.observe(map, { subtree: true, attributes: true, childList: true, characterData: true });
        });
        const transform = () => app.execute(() => document.querySelector('[data-canvas-world]').style.transform);
        const before = await transform();
        const x = Math.round(picture.x + 40);
        const y = Math.round(picture.y + 40);
        await app
          .action('pointer')
          .move({ origin: 'viewport', x, y })
          .down()
          .move({ origin: 'viewport', x: x + 30, y: y + 20, duration: 80 })
          .move({ origin: 'viewport', x: x + 80, y: y + 45, duration: 80 })
          .perform(true);
        const during = await transform();
        const seen = await app.execute(() => {
          window.__minimapObserver.disconnect();
          return window.__minimapMutations;
        });
        await release(app);
        assert(during !== before, `the view moved: ${before} → ${during}`);
        assert(seen.some((m) => m.who === 'view'), 'the view rectangle moved');
        // The picture's own marker says the drag began; nothing else in it changes.
        const other = seen.filter((m) => m.who !== "view" && !(m.who === "picture" && m.name === "data-minimap-dragging"));
        assert(other.length === 0, `the picture changed more than the view rectangle: ${JSON.stringify(other.slice(0, 5))}`);
        const view = await waitFor('the stored camera', async () => {
          const v = (await stored(app)).view;
          return v.x !== 0 || v.y !== 0 ? v : null;
        });
        assert(view.scale === 0.5, `the zoom stays: ${JSON.stringify(view)}`);
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
