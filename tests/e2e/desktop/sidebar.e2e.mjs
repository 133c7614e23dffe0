// The writing sidebar in the real window: the outline's jump past long
// wrapped paragraphs, a local version restored after the question (left
// unsaved, so closing asks), a long file's versions at its next start, a
// snippet saved from a fence and inserted elsewhere, a template applied, and
// an asset saved in the library dialog, found again after a restart and
// deleted after the question.
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  askToClose,
  closeForGood,
  dialogCalls,
  editorText,
  endSession,
  freshStorage,
  pageTitle,
  placeCaret,
  pressMod,
  processGone,
  recordStatuses,
  scriptDialogs,
  sessionWindow,
  statusSaying,
  stopScriptingDialogs,
  typeAtEnd,
  waitFor,
} from './lifecycle_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'velmora-sidebar-'));

async function openOn(openApp, name, text) {
  const file = join(work, name);
  writeFileSync(file, text);
  const app = await openApp([file]);
  const { win, pid } = await sessionWindow();
  await waitFor('the file in the editor', async () => (await editorText(app)) === text);
  return { app, win, pid, file };
}

/** Clicks the element through the page: hover-only controls need no pointer over them. */
async function clickIn(app, selector, text) {
  await waitFor(`${selector} "${text ?? ''}"`, () =>
    app.execute(
      (sel, label) => {
        const hit = [...document.querySelectorAll(sel)].find((el) => label === null || el.textContent.trim() === label);
        if (!hit) return false;
        hit.click();
        return true;
      },
      selector,
      text ?? null,
    ),
  );
}

/** Types into a React field the way an input method commits text: the value and one input event. */
const fill = (app, selector, value) =>
  app.execute(
    (sel, v) => {
      const field = document.querySelector(sel);
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, v);
      field.dispatchEvent(new Event('input', { bubbles: true }));
    },
    selector,
    value,
  );

const openSection = (app, title) =>
  app.execute((t) => {
    const section = document.querySelector(`[data-section="${t}"]`);
    if (section.dataset.open !== 'true') section.querySelector('button[aria-expanded]').click();
  }, title);

/** Ends the program the way the window's close does once the page agrees, keeping local storage. */
async function closeKeepingStorage(app, pid) {
  await app.execute(() => void window.__velmoraBridge.invoke('confirm_close_cmd', {})).catch(() => {});
  await waitFor('the program to end', () => processGone(pid));
  await endSession(app);
}

export const tests = [
  {
    name: 'the outline leaves out a fenced heading; choosing the far one puts the caret on it with its line in the upper half',
    async run({ openApp, assertEqual, assert }) {
      await freshStorage(openApp);
      const paragraph = '这一段很长，会在编辑器里折成好几行。'.repeat(40);
      const text = `# 开头\n\n${Array(30).fill(paragraph).join('\n\n')}\n\n\`\`\`\n# 围栏里的\n\`\`\`\n\n## 远处的标题\n\n${'尾巴。\n'.repeat(60)}`;
      const { app, pid } = await openOn(openApp, 'outline.md', text);
      try {
        await waitFor('two outline entries', () =>
          app.execute(() => [...document.querySelectorAll('[data-testid="outline-entry"]')].map((e) => e.textContent).join('|') === '开头|远处的标题'),
        );
        await clickIn(app, '[data-testid="outline-entry"]', '远处的标题');
        const offset = text.indexOf('## 远处的标题');
        await waitFor('the caret on the heading', () =>
          app.execute((at) => {
            const el = window.__velmoraAutomation.editor().el;
            return el.selectionStart === at && el.selectionEnd === at;
          }, offset),
        );
        const place = await waitFor('the heading line in the upper half', async () => {
          const p = await app.execute((at) => {
            const view = window.__velmoraAutomation.editor().el.view;
            const box = view.scrollDOM.getBoundingClientRect();
            const line = view.coordsAtPos(at);
            return { top: line ? line.top - box.top : null, height: box.height, scrollTop: view.scrollDOM.scrollTop, focused: view.hasFocus };
          }, offset);
          if (p.top !== null && p.top >= 0 && p.top < p.height / 2) return p;
          throw new Error(JSON.stringify(p));
        });
        assert(place.focused, 'the editor has the focus');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'two saves leave two versions; restoring the older after the question brings its text back unsaved, and closing asks',
    async run({ openApp, assertEqual, assert }) {
      await freshStorage(openApp);
      const { app, win, pid, file } = await openOn(openApp, 'versions.md', 'start');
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
        await recordStatuses(app);
        await app.execute(() => document.querySelectorAll('[data-testid="version-row"] button')[2].click());
        await waitFor('the older text', async () => (await editorText(app)) === 'start one');
        assert(dialogCalls('message')[0].args.message.startsWith('当前文稿没保存，回滚到 '), 'the question before the restore');
        await statusSaying(app, '已回滚到 ');
        await waitFor('the dirty mark', async () => (await pageTitle(app)).startsWith('\u25CF '));
        assertEqual(readFileSync(file, 'utf8'), 'start one two', 'the file keeps the last save');
        askToClose(win);
        const prompt = await app.$('[role="dialog"][aria-label="还有没保存的改动"]');
        await prompt.waitForExist({ timeout: 8000 });
      } finally {
        stopScriptingDialogs();
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: "a long file's versions (read once its first frame is painted) are listed in the sidebar at its next start",
    async run({ openApp, assert }) {
      await freshStorage(openApp);
      const long = `# 长文\n\n${'一段很长的文字，写满了整整一行。'.repeat(4000)}\n`;
      const first = await openOn(openApp, 'long-versions.md', long);
      try {
        await first.app.execute(
          (key, text) => localStorage.setItem(key, JSON.stringify([2, 1].map((at) => ({ at, name: 'long-versions.md', content: `${text}${at}` })))),
          `markdown-versions-${first.file}`,
          long,
        );
      } finally {
        await closeKeepingStorage(first.app, first.pid);
      }
      const app = await openApp([first.file]);
      const { pid } = await sessionWindow();
      try {
        await waitFor('the long file in the editor', async () => (await editorText(app)) === long);
        await openSection(app, '版本');
        await waitFor('two version rows', () => app.execute(() => document.querySelectorAll('[data-testid="version-row"]').length === 2));
        assert(long.length > 50_000, 'the file is long enough to hold its panes back');
      } finally {
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'a snippet saved from the fence around the caret is inserted elsewhere; a template replaces a saved text without a question',
    async run({ openApp, assertEqual, assert }) {
      await freshStorage(openApp);
      const text = 'intro\n```js\nlet x = 1\n```\nend';
      const { app, pid } = await openOn(openApp, 'snippet.md', text);
      try {
        await openSection(app, '代码片段');
        await placeCaret(app, text.indexOf('let'));
        await recordStatuses(app);
        await clickIn(app, '[data-section="代码片段"] button', '存选区');
        await waitFor('the snippet row', () =>
          app.execute(() => document.querySelector('[data-testid="snippet-row"]')?.textContent.includes('js · 9 字')),
        );
        await statusSaying(app, '已存为代码片段');
        await placeCaret(app);
        await clickIn(app, '[data-testid="snippet-row"] button', null);
        const inserted = text + '\n\n```js\nlet x = 1\n```\n';
        await waitFor('the inserted snippet', async () => (await editorText(app)) === inserted);
        assertEqual(
          await app.execute(() => window.__velmoraAutomation.editor().el.selectionStart),
          inserted.length,
          'the caret after the snippet',
        );

        await pressMod(app, 's');
        await waitFor('saved', async () => !(await pageTitle(app)).startsWith('\u25CF '));
        scriptDialogs({ message: ['Cancel'] });
        await clickIn(app, '[data-testid="template-row"] span', '上手教程');
        await waitFor('the template', async () => (await editorText(app))?.startsWith('# 标题：从零到跑通只要 10 分钟\n'));
        assertEqual(dialogCalls('message'), [], 'a saved text is replaced without a question');
        await statusSaying(app, '已套用模板 上手教程');
      } finally {
        stopScriptingDialogs();
        await closeForGood(app, pid);
      }
    },
  },
  {
    name: 'the text saved as an asset in the library is there after a restart and goes after the question',
    async run({ openApp, assertEqual, assert }) {
      await freshStorage(openApp);
      const first = await openOn(openApp, 'asset.md', '# 我的资产正文\n\n一段话。\n');
      try {
        await clickIn(first.app, '[data-section="模板"] button', '全部');
        await waitFor('the library', () => first.app.execute(() => !!document.querySelector('[data-testid="asset-library"]')));
        assert(await first.app.execute(() => !document.querySelector('[placeholder="资产名"]')), 'the form starts closed');
        await clickIn(first.app, '[data-testid="asset-library"] button', '另存为资产');
        await fill(first.app, '[placeholder="资产名"]', '端到端资产');
        await fill(first.app, '[placeholder="分类，如 技术 / 产品"]', '测试');
        await clickIn(first.app, '[data-testid="asset-save-form"] button', '保存');
        await waitFor('the new card', () => first.app.execute(() => !!document.querySelector('[data-asset-id="asset-template-1"]')));
        await waitFor('stored', () =>
          first.app.execute(() => localStorage.getItem('velmora-platform-template')?.includes('端到端资产')),
        );
      } finally {
        await closeKeepingStorage(first.app, first.pid);
      }

      const app = await openApp();
      const { pid } = await sessionWindow();
      try {
        await waitFor('the sidebar', () => app.execute(() => !!document.querySelector('[data-section="模板"]')));
        await clickIn(app, '[data-section="模板"] button', '全部');
        await waitFor('the search box', () => app.execute(() => !!document.querySelector('[placeholder="搜名称、分类、正文"]')));
        await fill(app, '[placeholder="搜名称、分类、正文"]', '端到端');
        await waitFor('only the saved asset', () =>
          app.execute(() => [...document.querySelectorAll('[data-asset-id]')].map((c) => c.dataset.assetId).join() === 'asset-template-1'),
        );
        scriptDialogs({ message: ['Ok'] });
        await clickIn(app, '[data-asset-id="asset-template-1"] button', '删除');
        await waitFor('the card gone', () => app.execute(() => !document.querySelector('[data-asset-id="asset-template-1"]')));
        assertEqual(dialogCalls('message')[0]?.args.message, '删掉资产「端到端资产」？', 'the question');
        await waitFor('gone from storage', () => app.execute(() => localStorage.getItem('velmora-platform-template') === '[]'));
      } finally {
        stopScriptingDialogs();
        await closeForGood(app, pid);
      }
    },
  },
];
