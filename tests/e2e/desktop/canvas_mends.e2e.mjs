// What the board keeps of the writer's intent, in the real window: the focus
// leaves the editor module by every way out of inside-editing, so the board's
// keys act on the board and the article stays as written; a click keeps the
// frame a menu took a module out of; no zoom step out goes up from 10 %; an
// emptied board comes back empty after a restart; a new frame leaves the
// editor module where the writer can still reach it.
import { setTimeout as sleep } from 'node:timers/promises';
import { layout, note, openBoard, quit, reloadWith, rootOrigin, stored } from './canvas_support.mjs';

const defaultBoard = () =>
  layout({
    modules: [
      { id: 'm-editor', kind: 'editor', title: '推文编辑区', x: 0, y: 0, w: 760, h: 620, z: 1 },
      { id: 'm-assets', kind: 'assets', title: '样式资产区', x: 800, y: 0, w: 360, h: 300, z: 2 },
      { id: 'm-ai', kind: 'ai', title: 'AI 助手', x: 800, y: 330, w: 360, h: 290, z: 3 },
      { id: 'm-notes', kind: 'notes', title: '便签', x: 0, y: 650, w: 760, h: 200, z: 4 },
    ],
    edges: [
      { from: 'm-assets', to: 'm-editor', label: '样式可拖入' },
      { from: 'm-editor', to: 'm-ai', label: 'AI 认选中区块' },
    ],
    view: { x: 40, y: 24, scale: 1 },
  });
import { closeForGood, waitFor } from './lifecycle_support.mjs';

const pressKey = (app, key) => app.action('key').down(key).up(key).perform();

/** A click (press and release, no move) at a canvas point, with the given button. */
async function clickAt(app, at, button = 0) {
  const o = await rootOrigin(app);
  await app
    .action('pointer')
    .move({ origin: 'viewport', x: Math.round(o.x + at.x), y: Math.round(o.y + at.y) })
    .down({ button })
    .up({ button })
    .perform();
}

/** The centre of the first element the selector finds, in the page. */
async function centreOf(app, selector) {
  const at = await waitFor(`${selector} on screen`, () =>
    app.execute((sel) => {
      const el = document.querySelector(sel);
      if (!el) return null;
      const r = el.getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    }, selector),
  );
  return at;
}

async function clickOn(app, selector) {
  const at = await centreOf(app, selector);
  await app.action('pointer').move({ origin: 'viewport', ...at }).down().up().perform();
}

const moduleMode = (app, id) => app.execute((id) => document.querySelector(`[data-module-id="${id}"]`)?.getAttribute('data-module-mode'), id);

/** A double click on the module's header; given again when the loaded machine splits it into two clicks. */
async function editInside(app, id) {
  const at = await app.execute((id) => {
    const r = document.querySelector(`[data-module-id="${id}"]`).firstElementChild.getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 3), y: Math.round(r.top + r.height / 2) };
  }, id);
  for (let attempt = 1; ; attempt++) {
    await app.action('pointer').move({ origin: 'viewport', ...at }).down().up().pause(60).down().up().perform();
    try {
      await waitFor('the module edited inside', async () => (await moduleMode(app, id)) === 'inside', attempt < 3 ? 5000 : 8000);
      return;
    } catch (e) {
      if (attempt === 3) throw e;
    }
  }
}

/** Every text field of the editor module, as it shows the article. */
const articleTexts = (app) =>
  app.execute(() => [...document.querySelectorAll('[data-module-id="m-first"] [data-rich-field]')].map((f) => f.textContent));

/** Where the keyboard focus is: in the editor module, elsewhere on the board, or outside it. */
const focusPlace = (app) =>
  app.execute(() => {
    const active = document.activeElement;
    if (document.querySelector('[data-module-id="m-first"]')?.contains(active)) return 'module';
    return document.querySelector('[data-canvas-root]')?.contains(active) ? 'board' : (active?.tagName ?? 'none');
  });

// The first-run frame and its editor module, with a notes module beside them.
const firstRunWithNote = () =>
  layout({
    frames: [{ id: 'frame-first', title: '第一屏', x: 0, y: 0, w: 415, h: 737 }],
    modules: [
      { id: 'm-first', kind: 'editor', title: '推文编辑区', x: 20, y: 50, w: 375, h: 667, z: 1, frameId: 'frame-first' },
      note(600, 0, { id: 'n', title: '便签' }),
    ],
    view: { x: 120, y: 64, scale: 1 },
  });

export const tests = [
  {
    name: 'after leaving inside-editing by a press on the empty board, Escape or 完成, f fits the board and Delete removes the selected notes module; the article keeps its text',
    async run({ openApp, assert, assertEqual }) {
      const { app, pid } = await openBoard(openApp, firstRunWithNote());
      try {
        const ways = {
          'the empty board': () => clickAt(app, { x: 1100, y: 420 }),
          Escape: () => pressKey(app, '\uE00C'),
          完成: () => clickOn(app, '[data-inside-breadcrumb] button'),
        };
        for (const [way, leave] of Object.entries(ways)) {
          await reloadWith(app, firstRunWithNote());
          await waitFor('the article in the editor module', async () => (await articleTexts(app)).length > 0, 20_000);
          await editInside(app, 'm-first');
          // The caret in the article's first field, as a click puts it there.
          await clickOn(app, '[data-module-id="m-first"] [data-rich-field]');
          await waitFor('the focus in the article', async () => (await focusPlace(app)) === 'module');
          const article = await articleTexts(app);
          await leave();
          await waitFor(`inside-editing ended by ${way}`, async () => (await moduleMode(app, 'm-first')) === 'arrange');
          assert((await focusPlace(app)) !== 'module', `${way}: the focus left the module (${await focusPlace(app)})`);
          const before = (await stored(app)).view;
          await pressKey(app, 'f');
          await waitFor(`${way}: f fits the board`, async () => JSON.stringify((await stored(app)).view) !== JSON.stringify(before));
          await clickOn(app, '[data-module-id="n"]');
          await waitFor(`${way}: the notes module selected`, () => app.execute(() => !!document.querySelector('[data-floating-bar]')));
          await pressKey(app, '\uE017');
          await waitFor(`${way}: Delete removed the notes module`, async () => !(await stored(app)).modules.some((m) => m.id === 'n'));
          assertEqual(await articleTexts(app), article, `${way}: the article is as it was`);
        }
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a module taken out of its frame by 移出画框 stays out after a click on it; a drag puts it back',
    async run({ openApp, assertEqual }) {
      const ws = layout({
        frames: [{ id: 'f1', title: '一屏', x: 0, y: 0, w: 415, h: 737 }],
        modules: [note(20, 50, { id: 'n', frameId: 'f1', w: 375, h: 300 })],
        view: { x: 40, y: 40, scale: 1 },
      });
      const { app, pid } = await openBoard(openApp, ws);
      try {
        const on = { x: 40 + 200, y: 40 + 200 };
        await clickAt(app, on, 2);
        await clickOn(app, '[data-menu-item="unframe"]');
        await waitFor('the module out of its frame', async () => (await stored(app)).modules[0].frameId === undefined);
        // A plain click, then one on the empty board: the second is handled after the first.
        await clickAt(app, on);
        await waitFor('the module selected', () => app.execute(() => !!document.querySelector('[data-floating-bar]')));
        await clickAt(app, { x: 1100, y: 420 });
        await waitFor('the selection cleared', () => app.execute(() => !document.querySelector('[data-floating-bar]')));
        assertEqual((await stored(app)).modules[0].frameId, undefined, 'after the click');
        const o = await rootOrigin(app);
        await app
          .action('pointer')
          .move({ origin: 'viewport', x: Math.round(o.x + on.x), y: Math.round(o.y + on.y) })
          .down()
          .move({ origin: 'viewport', x: Math.round(o.x + on.x + 20), y: Math.round(o.y + on.y), duration: 60 })
          .move({ origin: 'viewport', x: Math.round(o.x + on.x + 40), y: Math.round(o.y + on.y), duration: 60 })
          .up()
          .perform();
        await waitFor('the dragged module in its frame again', async () => (await stored(app)).modules[0].frameId === 'f1');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'at 10 % after 缩放到选中, 缩小一级, the wheel and Ctrl+- keep 10 %, no zoom row is marked 当前, and 放大一级 goes to 25 %',
    async run({ openApp, assertEqual }) {
      const ws = layout({ frames: [{ id: 'big', title: '长画框', x: 0, y: 0, w: 16000, h: 600 }], view: { x: 40, y: 40, scale: 1 } });
      const { app, pid } = await openBoard(openApp, ws);
      const scale = async () => (await stored(app)).view.scale;
      const dockLabel = () => app.execute(() => document.querySelector('[data-dock-zoom]')?.textContent ?? '');
      const menuRow = async (label) => {
        await clickOn(app, '[data-dock-zoom]');
        await waitFor('the zoom menu', () => app.execute(() => !!document.querySelector('[data-dock-zoom-menu]')));
        const marked = await app.execute(() =>
          [...document.querySelectorAll('[data-zoom-row]')].filter((row) => row.textContent.endsWith('当前')).map((row) => row.getAttribute('data-zoom-row')),
        );
        await app.execute((label) => {
          const row = [...document.querySelectorAll('[data-dock-zoom-menu] button')].find((b) => b.textContent.startsWith(label));
          row.scrollIntoView({ block: 'nearest' });
        }, label);
        const at = await app.execute((label) => {
          const r = [...document.querySelectorAll('[data-dock-zoom-menu] button')].find((b) => b.textContent.startsWith(label)).getBoundingClientRect();
          return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
        }, label);
        await app.action('pointer').move({ origin: 'viewport', ...at }).down().up().perform();
        return marked;
      };
      try {
        // The frame's header selects it.
        await clickAt(app, { x: 40 + 200, y: 40 + 15 });
        await waitFor('the frame selected', () => app.execute(() => !!document.querySelector('[data-floating-bar]')));
        await menuRow('缩放到选中');
        await waitFor('zoomed to 10 %', async () => Math.abs((await scale()) - 0.1) < 1e-9 && (await dockLabel()).includes('10%'));
        assertEqual(await menuRow('缩小一级'), [], 'no row marked 当前 at 10 %');
        const o = await rootOrigin(app);
        await app.action('wheel').scroll({ origin: 'viewport', x: Math.round(o.x + 700), y: Math.round(o.y + 400), deltaY: 120 }).perform();
        await app.action('key').down('\uE009').down('-').up('-').up('\uE009').perform();
        await sleep(200);
        assertEqual(await scale(), 0.1, 'still 10 % after the steps out');
        assertEqual((await dockLabel()).includes('10%'), true, 'the dock shows 10 %');
        // Handled after the steps out: from 10 % one step in gives 25 %; from 25 % it would give 28.75 %.
        await menuRow('放大一级');
        await waitFor('one step in', async () => (await scale()) !== 0.1);
        assertEqual(await scale(), 0.25, 'one step in from 10 %');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a board emptied by its writer comes back empty after a restart, and its board record holds no module',
    async run({ openApp, assertEqual }) {
      let { app, pid } = await openBoard(openApp, layout({ modules: [note(100, 100, { id: 'n' })], view: { x: 40, y: 40, scale: 1 } }));
      try {
        await clickOn(app, '[data-module-id="n"]');
        await waitFor('the module selected', () => app.execute(() => !!document.querySelector('[data-floating-bar]')));
        await pressKey(app, '\uE017');
        await waitFor('the board empty', async () => (await stored(app)).modules.length === 0);
        await quit(app, pid);
        ({ app, pid } = await openBoard(openApp));
        const workspace = await stored(app);
        assertEqual(workspace.modules, [], 'the stored workspace after the restart');
        assertEqual(await app.execute(() => document.querySelectorAll('[data-module-id]').length), 0, 'modules drawn');
        const boards = await app.execute(() => JSON.parse(localStorage.getItem('velmora-canvas-boards')));
        const active = boards.boards.find((b) => b.id === boards.activeId);
        assertEqual(active.layout.modules, [], "the active board's record");
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'on the default board 新建画框 of the inspector lands beside the workbench, in view, and the editor module under the middle of the board still takes a click, as it does under a frame the menu put there',
    async run({ openApp, assert, assertEqual }) {
      const { app, pid } = await openBoard(openApp, defaultBoard(), { inspector: true });
      const selectedEditor = () =>
        app.execute(() => !!document.querySelector('[data-floating-bar]') && document.querySelector('[data-module-id="m-editor"]').className.includes('ring-accent/30'));
      const middle = () => app.execute(() => {
        const r = document.querySelector('[data-canvas-root]').getBoundingClientRect();
        return { x: Math.round(r.width / 2), y: Math.round(r.height / 2) };
      });
      try {
        await app.execute(() => [...document.querySelectorAll('[data-canvas-inspector] button')].find((b) => b.textContent === '新建画框').click());
        await waitFor('the new frame', async () => (await stored(app)).frames.length === 1);
        const ws = await stored(app);
        const [frame] = ws.frames;
        for (const m of ws.modules) {
          const apart = frame.x >= m.x + m.w || frame.x + frame.w <= m.x || frame.y >= m.y + m.h || frame.y + frame.h <= m.y;
          assert(apart, `the frame ${JSON.stringify(frame)} covers ${m.id}`);
        }
        const shown = await app.execute((id) => {
          const root = document.querySelector('[data-canvas-root]').getBoundingClientRect();
          const r = document.querySelector(`[data-frame-id="${id}"]`).getBoundingClientRect();
          return r.left >= root.left - 1 && r.top >= root.top - 1 && r.right <= root.right + 1 && r.bottom <= root.bottom + 1;
        }, frame.id);
        assertEqual(shown, true, 'the new frame in view');
        // The editor lies under the middle of the default view; the view may have moved to show the frame.
        await reloadWith(app, { ...ws, view: defaultBoard().view }, { inspector: true });
        await clickAt(app, await middle());
        await waitFor('the editor module selected by a click in the middle', selectedEditor);
        // A frame the menu opens in the gap right of the editor (world 780, 310) reaches over its right part
        // (from x 572): it lies beneath the editor, which still takes a click there (world 660, 310).
        await clickAt(app, { x: 1, y: 1 });
        await waitFor('the selection cleared', () => app.execute(() => !document.querySelector('[data-floating-bar]')));
        await clickAt(app, { x: 40 + 780, y: 24 + 310 }, 2);
        await clickOn(app, '[data-menu-item="frame"]');
        await waitFor('the second frame', async () => (await stored(app)).frames.length === 2);
        assertEqual((await stored(app)).frames[1].x, 780 - 207, 'the menu frame centred where the menu opened');
        await clickAt(app, { x: 40 + 660, y: 24 + 310 });
        await waitFor('the editor module selected through the frame the menu made', selectedEditor);
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
