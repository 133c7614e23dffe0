// The board's tools in the real window: a file drag from another program
// carrying several files, a page drop that must add nothing, presentation by
// its keys with the camera back exactly as before, a right press on a module
// that opens its menu and moves nothing, and the float bar's screen size at
// 25 % and 200 %.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { canon, layout, note, openBoard, reloadWith, rootOrigin, stored } from './canvas_support.mjs';
import { dragFromSourceTo, startHelper } from './gtk_helper_support.mjs';
import { closeForGood, waitFor } from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-canvas-tools-'));
const png = Buffer.from(
  '89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8cfc0f01f0005000201a5f6c1e60000000049454e44ae426082',
  'hex',
);
const phoneFrame = (id, x) => ({ id, title: `屏 ${id}`, x, y: 0, w: 415, h: 737 });

/** The drawn module boxes, as the views place them (world px). */
const drawnBoxes = (app) =>
  app.execute(() =>
    Array.from(document.querySelectorAll('[data-module-id]')).map((el) => ({
      id: el.getAttribute('data-module-id'),
      x: parseFloat(el.style.left),
      y: parseFloat(el.style.top),
      w: parseFloat(el.style.width),
      h: parseFloat(el.style.height),
    })),
  );

const pressKey = (app, key) => app.action('key').down(key).up(key).perform();

/** The world layer's transform as drawn, and what the presentation's camera for the box must be. */
const worldState = (app) =>
  app.execute(() => {
    const world = document.querySelector('[data-canvas-world]');
    const m = new DOMMatrix(getComputedStyle(world).transform);
    return { style: world.style.transform, transition: world.style.transition, drawn: { x: m.e, y: m.f, scale: m.a } };
  });
const keyframeCamera = (app, box) =>
  app.execute((box) => {
    const root = document.querySelector('[data-canvas-root]');
    const w = root.clientWidth, h = root.clientHeight;
    const s = Math.min(2, Math.max(0.1, Math.min(Math.max(80, w - 96) / box.w, Math.max(80, h - 96) / box.h)));
    return { x: w / 2 - (box.x + box.w / 2) * s, y: h / 2 - (box.y + box.h / 2) * s, scale: s };
  }, box);
const near = (a, b) => Math.abs(a.x - b.x) < 0.5 && Math.abs(a.y - b.y) < 0.5 && Math.abs(a.scale - b.scale) < 1e-4;

export const tests = [
  {
    name: 'a file drag from another program with a.txt, b.PNG and c.jpg adds one 375 × 667 picture for b.PNG at the drop point; a page drop adds nothing',
    async run({ openApp, assert, assertEqual, windowInfo, productWindowTitle }) {
      const files = ['a.txt', 'b.PNG', 'c.jpg'].map((name) => join(work, name));
      writeFileSync(files[0], 'text');
      // Not decodable: the body would otherwise size the module to the picture's own shape once it loads.
      writeFileSync(files[1], 'not really a png');
      writeFileSync(files[2], png);
      // A frame under the drop point: the picture still joins no frame.
      // (A layout needs a module to be read as it stands: an empty one is the default workbench.)
      const { app, pid } = await openBoard(openApp, layout({ frames: [{ id: 'f1', title: '一', x: 0, y: 0, w: 900, h: 700 }], modules: [note(1200, 1200, { id: 'far' })] }));
      let source;
      try {
        const win = await waitFor('the app window', () => windowInfo(productWindowTitle));
        const o = await rootOrigin(app);
        source = await startHelper(['drag-source', ...files]);
        await sleep(300);
        const at = { x: 320, y: 260 };
        dragFromSourceTo(Math.round(win.x + o.x + at.x), Math.round(win.y + o.y + at.y));
        const added = await waitFor('the dropped picture', async () => (await drawnBoxes(app)).find((b) => b.id.startsWith('image-')), 15000);
        assertEqual([added.w, added.h], [375, 667], 'the size of a picture of unknown size');
        const dx = Math.round(o.x) - o.x, dy = Math.round(o.y) - o.y;
        assert(Math.abs(added.x + added.w / 2 - (at.x + dx)) <= 1 && Math.abs(added.y + added.h / 2 - (at.y + dy)) <= 1, `centred at the drop point (${JSON.stringify(added)})`);
        assertEqual((await drawnBoxes(app)).length, 2, 'one module for the drop');
        const record = await waitFor('the stored picture', async () => (await stored(app)).modules.find((m) => m.id === added.id));
        assertEqual([record.kind, record.src, record.title, record.frameId ?? null], ['image', files[1], '图片', null], 'the stored picture');

        // A drop from inside the page carries no path a module could keep.
        const outcome = await app.executeAsync((done) => {
          const root = document.querySelector('[data-canvas-root]');
          const file = new File([new Uint8Array([1])], 'p.png', { type: 'image/png' });
          const transfer = { types: ['Files'], files: [file], dropEffect: 'none', effectAllowed: 'all', items: [], getData: () => '' };
          const fire = (type) => {
            const event = new Event(type, { bubbles: true, cancelable: true });
            Object.defineProperty(event, 'dataTransfer', { value: transfer });
            root.dispatchEvent(event);
            return event.defaultPrevented;
          };
          const over = fire('dragover');
          const drop = fire('drop');
          setTimeout(() => done({ over, drop, modules: document.querySelectorAll('[data-module-id]').length, text: document.body.textContent }), 600);
        });
        assertEqual([outcome.over, outcome.drop, outcome.modules], [true, true, 2], 'page drag accepted, its drop taken and nothing added');
        assert(!outcome.text.includes('画布图片模块仅桌面端可用'), 'no browser-build notice in the desktop build');
      } finally {
        source?.stop();
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'z starts the presentation, ArrowRight steps and the glide ends by the clock, Escape leaves with the camera exactly as before and nothing selected',
    async run({ openApp, assert, assertEqual }) {
      const frames = [phoneFrame('s1', 0), phoneFrame('s2', 600)];
      const view = { x: 37, y: 21, scale: 0.7 };
      const { app, pid } = await openBoard(openApp, layout({ frames, modules: [note(1200, 100, { id: 'n' })], view }));
      try {
        const o = await rootOrigin(app);
        // Select the note, so that leaving must also leave nothing selected.
        await app.action('pointer').move({ origin: 'viewport', x: Math.round(o.x + 37 + 1250 * 0.7), y: Math.round(o.y + 21 + 150 * 0.7) }).down().up().perform();
        await waitFor('the float bar', () => app.execute(() => !!document.querySelector('[data-floating-bar]')));
        const before = await worldState(app);
        await pressKey(app, 'z');
        await waitFor('the presenter bar at 1/2', () => app.execute(() => document.querySelector('[data-presenter-count]')?.textContent === '1/2'));
        const first = await keyframeCamera(app, frames[0]);
        await waitFor('the glide to the first screen', async () => {
          const s = await worldState(app);
          return s.transition === '' && near(s.drawn, first);
        });
        await pressKey(app, '\uE014'); // ArrowRight
        const second = await keyframeCamera(app, frames[1]);
        await waitFor('the glide to the second screen', async () => {
          const s = await worldState(app);
          return s.transition === '' && near(s.drawn, second) && (await app.execute(() => document.querySelector('[data-presenter-count]').textContent)) === '2/2';
        });
        assert(await app.execute(() => !document.querySelector('[data-canvas-dock]') && !document.querySelector('[data-floating-bar]')), 'dock and float bar hidden while presenting');
        await pressKey(app, '\uE00C'); // Escape
        await waitFor('the board editing again', () => app.execute(() => !document.querySelector('[data-presenter-bar]') && !!document.querySelector('[data-canvas-dock]')));
        const after = await worldState(app);
        assertEqual(after.style, before.style, 'the drawn camera as before');
        assert(near(after.drawn, before.drawn), 'drawn at once, without a glide');
        assertEqual(canon((await stored(app)).view), canon(view), 'the stored camera untouched');
        assert(await app.execute(() => !document.querySelector('[data-floating-bar]')), 'nothing selected');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a right press and release on a module opens its menu; moving the pointer afterwards moves nothing; an entry acts and closes the menu',
    async run({ openApp, assert, assertEqual }) {
      const { app, pid } = await openBoard(openApp, layout({ modules: [note(100, 100, { id: 'm' }), note(500, 100, { id: 'k', z: 5 })] }));
      try {
        const o = await rootOrigin(app);
        const x = Math.round(o.x + 200), y = Math.round(o.y + 175);
        const placed = (await drawnBoxes(app)).find((b) => b.id === 'm');
        await app.action('pointer').move({ origin: 'viewport', x, y }).down({ button: 2 }).up({ button: 2 }).perform();
        const first = await waitFor('the module menu', () =>
          app.execute(() => document.querySelector('[data-canvas-context-menu] [data-menu-item]')?.getAttribute('data-menu-item')),
        );
        assertEqual(first, 'lock', 'the module menu opened');
        await app
          .action('pointer')
          .move({ origin: 'viewport', x: x + 80, y: y + 40, duration: 80 })
          .move({ origin: 'viewport', x: x + 160, y: y + 90, duration: 80 })
          .perform();
        await sleep(300);
        const boxes = await drawnBoxes(app);
        assertEqual(canon(boxes.find((b) => b.id === 'm')), canon(placed), 'the module stays put');
        const front = await app.execute(() => {
          const entry = document.querySelector('[data-menu-item="front"]');
          const r = entry.getBoundingClientRect();
          return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
        });
        await app.action('pointer').move({ origin: 'viewport', x: Math.round(front.x), y: Math.round(front.y) }).down().up().perform();
        await waitFor('the menu closed', () => app.execute(() => !document.querySelector('[data-canvas-context-menu]')));
        const m = await waitFor('m on top', async () => (await stored(app)).modules.find((mm) => mm.id === 'm' && mm.z === 6));
        assertEqual([m.x, m.y], [100, 100], 'still where it was');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'at 25 % and 200 % the float bar keeps its buttons at their screen size, 8 px above the module',
    async run({ openApp, assert }) {
      const module = note(0, 0, { id: 'm', w: 400, h: 300 });
      const { app, pid } = await openBoard(openApp, layout({ modules: [module], view: { x: 300, y: 300, scale: 1 } }));
      try {
        const sizes = [];
        for (const scale of [1, 0.25, 2]) {
          await reloadWith(app, layout({ modules: [module], view: { x: 300, y: 300, scale } }));
          const o = await rootOrigin(app);
          await app.action('pointer').move({ origin: 'viewport', x: Math.round(o.x + 300 + 60 * scale), y: Math.round(o.y + 300 + 60 * scale) }).down().up().perform();
          const measured = await waitFor('the float bar', () =>
            app.execute(() => {
              const button = document.querySelector('[data-floating-bar] [data-bar-action="center"]');
              const bar = button?.parentElement;
              const module = document.querySelector('[data-module-id="m"]');
              if (!button) return null;
              const b = button.getBoundingClientRect();
              return { w: b.width, h: b.height, gap: module.getBoundingClientRect().top - bar.getBoundingClientRect().bottom };
            }),
          );
          sizes.push({ scale, ...measured });
        }
        const [base, ...others] = sizes;
        for (const s of others) {
          assert(Math.abs(s.w - base.w) < 0.6 && Math.abs(s.h - base.h) < 0.6, `button size at ${s.scale}: ${JSON.stringify(sizes)}`);
        }
        for (const s of sizes) assert(Math.abs(s.gap - 8) < 1, `8 px gap at ${s.scale}: ${JSON.stringify(sizes)}`);
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
