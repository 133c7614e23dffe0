// One click that replaces everything, taken back by Ctrl+Z in the real
// window: a local version chosen in the sidebar (the newer text comes back,
// the file keeps its last save), and 铺开默认布局 on the board (the board comes
// back and the article keeps the text typed before it); a product detail from
// 一句话生成 over an open article is untitled, so Ctrl+S asks where and the
// article's file keeps its text; in focus mode the draft strip's button that
// throws work away is not covered by 退出专注.
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startChatServer, streamedReply } from '../../servers/chatServer.mjs';
import { layout, note, openBoard, quit, rootOrigin, stored } from './canvas_support.mjs';
import {
  clickButton,
  closeForGood,
  dialogCalls,
  editorText,
  freshStorage,
  openOnFile,
  pageTitle,
  pressMod,
  scriptDialogs,
  sessionWindow,
  stopScriptingDialogs,
  typeAtEnd,
  waitFor,
} from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-undo-replace-'));

const shellMode = (app) => app.execute(() => document.querySelector('[data-testid="app-root"]')?.dataset.shellMode ?? null);

async function toMode(app, key, mode) {
  await app.keys(['Control', key]);
  await waitFor(`the ${mode} mode`, async () => (await shellMode(app)) === mode);
}

const openSection = (app, title) =>
  app.execute((t) => {
    const section = document.querySelector(`[data-section="${t}"]`);
    if (section.dataset.open !== 'true') section.querySelector('button[aria-expanded]').click();
  }, title);

/** The centre of the first element the selector finds, in the page. */
const centreOf = (app, selector) =>
  waitFor(`${selector} on screen`, () =>
    app.execute((sel) => {
      const el = document.querySelector(sel);
      if (!el) return null;
      const r = el.getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    }, selector),
  );

export const tests = [
  {
    name: 'a local version chosen in the sidebar, then Ctrl+Z: the newer text is back, the file still holds the last save; Ctrl+Shift+Z gives the version again',
    async run({ openApp, assertEqual, assert }) {
      await freshStorage(openApp);
      const { app, pid, file } = await openOnFile(openApp, work, 'versions.md', 'start');
      try {
        await typeAtEnd(app, ' one');
        await pressMod(app, 's');
        await waitFor('the first save', () => readFileSync(file, 'utf8') === 'start one');
        await typeAtEnd(app, ' two');
        await pressMod(app, 's');
        await waitFor('the second save', () => readFileSync(file, 'utf8') === 'start one two');
        await typeAtEnd(app, ' three');
        await openSection(app, '版本');
        await waitFor('two version rows', () => app.execute(() => document.querySelectorAll('[data-testid="version-row"]').length === 2));
        scriptDialogs({ message: ['Ok'] });
        // The older version's row (each row: its restore, then its delete).
        await app.execute(() => document.querySelectorAll('[data-testid="version-row"] button')[2].click());
        await waitFor('the older text', async () => (await editorText(app)) === 'start one');
        assert(dialogCalls('message')[0].args.message.startsWith('当前文稿没保存，回滚到 '), 'the question before the rollback');

        await pressMod(app, 'z');
        await waitFor('the newer text back', async () => (await editorText(app)) === 'start one two three');
        assertEqual(readFileSync(file, 'utf8'), 'start one two', 'the file keeps the last save');
        assert((await pageTitle(app)).startsWith('\u25CF '), 'the newer text is still unsaved');
        await app.keys(['Control', 'Shift', 'z']);
        await waitFor('the version again', async () => (await editorText(app)) === 'start one');
      } finally {
        stopScriptingDialogs();
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: '铺开默认布局 in publish mode, then Ctrl+Z: the board is back and the article keeps what was typed; a second Ctrl+Z takes back the typing',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const ws = layout({
        frames: [{ id: 'f1', title: '我的一屏', x: 0, y: 0, w: 415, h: 737 }],
        modules: [note(40, 60, { id: 'mine-1', frameId: 'f1' }), note(520, 60, { id: 'mine-2' })],
        view: { x: 30, y: 30, scale: 1 },
        notes: '我的便签',
      });
      const { app, pid } = await openBoard(openApp, ws);
      try {
        await toMode(app, '2', 'writing');
        const before = await waitFor('the editor', () => editorText(app));
        await typeAtEnd(app, ' 加一句');
        const typed = before + ' 加一句';
        await waitFor('the typed text', async () => (await editorText(app)) === typed);
        await toMode(app, '3', 'publish');

        // A right-click on the empty board, then the entry.
        const o = await rootOrigin(app);
        const at = { x: Math.round(o.x + 1100), y: Math.round(o.y + 500) };
        await app.action('pointer').move({ origin: 'viewport', ...at }).down({ button: 2 }).up({ button: 2 }).perform();
        const entry = await centreOf(app, '[data-canvas-context-menu] [data-menu-item="layout"]');
        await app.action('pointer').move({ origin: 'viewport', ...entry }).down().up().perform();
        await waitFor('the default layout', async () => !(await stored(app)).modules.some((m) => m.id.startsWith('mine-')));

        await pressMod(app, 'z');
        const back = await waitFor('the board back', async () => {
          const now = await stored(app);
          return now.modules.some((m) => m.id === 'mine-1') ? now : null;
        });
        assertEqual(back.modules.map((m) => m.id), ['mine-1', 'mine-2'], 'the modules');
        assertEqual([back.frames.map((f) => f.id), back.edges, back.notes], [['f1'], [], '我的便签'], 'the frame, no edges, the notes');
        await toMode(app, '2', 'writing');
        assertEqual(await editorText(app), typed, 'the article keeps the typed text');

        await toMode(app, '3', 'publish');
        await pressMod(app, 'z');
        await toMode(app, '2', 'writing');
        await waitFor('the typing taken back', async () => (await editorText(app)) === before);
        assertEqual((await stored(app)).modules.map((m) => m.id), ['mine-1', 'mine-2'], 'the board stays');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: '一句话生成 over an open article: Ctrl+Z brings the article back and Ctrl+Shift+Z the detail; Ctrl+S asks where, the article\'s file keeps its text and its draft the unsaved edit',
    async run({ openApp, hostInvoke, assertEqual, assert }) {
      const chat = await startChatServer({ key: 'sk-undo-replace' });
      const reply = JSON.stringify({ title: '白瓷马克杯', price: '59', description: '350ml。', image: '/img/cup.png', imageAlt: '白瓷杯' });
      chat.setDefault(streamedReply([reply]));
      await freshStorage(openApp);
      const article = join(work, 'article.md');
      const chosen = join(work, 'detail.md');
      writeFileSync(article, '# 我的文章\n\n正文');
      let app = await openApp();
      let pid = (await sessionWindow()).pid;
      try {
        // The key in the secret store and the address in the settings, read at the next start.
        await hostInvoke(app, 'write_secret_cmd', { name: 'velmora-llm-api-key', value: chat.key });
        await app.execute(
          (config) => localStorage.setItem('velmora-ai-config', config),
          JSON.stringify({ llm: { baseUrl: chat.url, model: 'test-model', temperature: 0.7, maxTokens: 512 } }),
        );
        await quit(app, pid);
        app = await openApp([article]);
        pid = (await sessionWindow()).pid;
        await waitFor('the article in the editor', async () => (await editorText(app)) === '# 我的文章\n\n正文');
        await typeAtEnd(app, '，没保存');

        await clickButton(app, '一句话生成', '[data-testid="mode-switcher"]');
        const dialog = '[data-testid="detail-dialog"]';
        await (await app.$(dialog)).waitForExist({ timeout: 5000 });
        await app.execute((s) => {
          const box = document.querySelector(`${s} textarea`);
          Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, '白瓷马克杯，卖 59');
          box.dispatchEvent(new Event('input', { bubbles: true }));
          box.focus();
        }, dialog);
        await app.keys(['Control', 'Enter']);
        await (await app.$(dialog)).waitForExist({ reverse: true, timeout: 60000 });
        await waitFor('the publish mode', async () => (await shellMode(app)) === 'publish');
        await waitFor('an untitled document', async () => !(await pageTitle(app)).includes('article.md'));

        // One undo step brings the article's text back, one redo the detail again.
        await toMode(app, '2', 'writing');
        await pressMod(app, 'z');
        await waitFor("the article's text back", async () => (await editorText(app)) === '# 我的文章\n\n正文，没保存');
        await app.keys(['Control', 'Shift', 'z']);
        await waitFor('the detail again', async () => (await editorText(app))?.includes('## 白瓷马克杯'));

        scriptDialogs({ save: [chosen] });
        await pressMod(app, 's');
        await waitFor('the detail saved where the dialog said', () => existsSync(chosen) && readFileSync(chosen, 'utf8').includes('## 白瓷马克杯'));
        assertEqual(dialogCalls('save').length, 1, 'the save asked where');
        assertEqual(readFileSync(article, 'utf8'), '# 我的文章\n\n正文', "the article's file keeps its text");
        // The article's unsaved text waits as its draft.
        const draft = await app.execute((key) => localStorage.getItem(key), `velmora-draft-${article}`);
        assert(draft !== null && JSON.parse(draft).content === '# 我的文章\n\n正文，没保存', `the article's draft: ${draft}`);
      } finally {
        stopScriptingDialogs();
        await hostInvoke(app, 'delete_secret_cmd', { name: 'velmora-llm-api-key' }).catch(() => {});
        await closeForGood(app, pid);
        await chat.close();
      }
    },
  },
  {
    name: 'in focus mode the waiting-drafts strip\'s 删除草稿 is the element under its own centre, not 退出专注',
    async run({ openApp, assertEqual }) {
      await freshStorage(openApp);
      const { app, pid } = await openOnFile(openApp, work, 'focus.md', 'text');
      try {
        // A draft of another file waits, so the strip offers it; the toolbar shows its focus item.
        await app.execute((path) => {
          const storage = window.__velmoraAutomation.storage;
          storage.storageSetJson(`velmora-draft-${path}`, { path, name: 'other.md', content: 'other', savedAt: 1, dirty: true });
          storage.storageSetJson('markdown-toolbar-config', { ...storage.storageGetJson('markdown-toolbar-config', {}), focus: true, __v: 3 });
          window.__velmoraLeaving = true;
          location.reload();
        }, join(work, 'other.md'));
        await waitFor('the waiting-drafts strip', () => app.execute(() => !!document.querySelector('[data-testid="waiting-drafts"]')), 20000);
        await waitFor('the focus item', () =>
          app.execute(() => {
            const item = document.querySelector('[role="toolbar"] button[aria-label="专注"]');
            item?.click();
            return !!item;
          }),
        );
        await waitFor('focus mode', () => app.execute(() => [...document.querySelectorAll('button')].some((b) => b.textContent === '退出专注')));
        const hits = await app.execute(() =>
          [...document.querySelectorAll('[data-testid="waiting-drafts"] button')].map((b) => {
            const r = b.getBoundingClientRect();
            const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            return [b.textContent, top === b || b.contains(top)];
          }),
        );
        assertEqual(hits, [['打开草稿', true], ['删除草稿', true]], 'each strip button is the one under its centre');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
];
